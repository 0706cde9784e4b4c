#include "window_front_end.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <vector>

#include "graphics/display_adapter.h"
#include "platform/window/key_translator.h"
#include "platform/window/picture.h"
#include "runtime/machine.h"

namespace platform {

namespace window {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* windowTitle = "Lissajous Figures";

// A signal that ends the run (the window has nothing to give back, so
// only the exit status tells of it).
volatile sig_atomic_t signalNumber = 0;
void onSignal(int number) { signalNumber = number; }
constexpr int endSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The PC speaker's bell: a square wave, softened at both ends.
std::vector<std::int16_t> bellTone(int sampleRate) {
  constexpr double frequency = 800, seconds = 0.15, fade = 0.004, amplitude = 0.18 * 32767;
  int count = static_cast<int>(sampleRate * seconds);
  int fadeCount = std::max(1, static_cast<int>(sampleRate * fade));
  std::vector<std::int16_t> samples(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    double phase = std::fmod(i * frequency / sampleRate, 1.0);
    double envelope = std::min({1.0, static_cast<double>(i) / fadeCount, static_cast<double>(count - i) / fadeCount});
    samples[i] = static_cast<std::int16_t>((phase < 0.5 ? amplitude : -amplitude) * envelope);
  }
  return samples;
}

// Without a sound card the ALSA library reports its failed look-ups on
// standard error; a missing bell is no news, so it is told to keep quiet
// before SDL loads it.
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}
void silenceAlsa() {
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
  if (!alsa) alsa = dlopen("libasound.so.2", RTLD_NOW);
  if (!alsa) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  if (auto set = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"))) set(ignoreAlsaError);
  // Left loaded: SDL uses the same copy.
}

// Video drivers that give a window on a desktop; a bare console's frame
// buffer is left to the terminal front end. (A driver named in SDL's own
// environment variable still wins over these hints.)
bool initialiseVideo() {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
  // The Wayland library reports a missing compositor on standard error.
  if (!SDL_getenv("WAYLAND_DISPLAY")) return false;
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
  return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

class SdlWindowFrontEnd final : public WindowFrontEnd {
 public:
  ~SdlWindowFrontEnd() override { shutDown(); }

  bool open();
  void run(const std::atomic<bool>& programDone) override;
  void shutDown() override;
  int signalStatus() const override { return signalStatus_; }
  std::uint64_t framesPresented() const override { return framesPresented_; }
  std::optional<Clock::time_point> firstFrameTime() const override { return firstFrame_; }

 private:
  void handleEvent(const SDL_Event& event);
  void pushKeys();
  // true when a frame was presented
  bool updateScreen(Clock::time_point now);
  void presentTexture();
  bool ensureTexture(int width, int height);
  void openAudio();
  void soundBells();
  void checkSignal();
  void requestEnd();
  std::int64_t millisecondsSinceStart(Clock::time_point now) const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(now - start_).count();
  }

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureWidth_ = 0, textureHeight_ = 0;
  Rect destination_{};
  SDL_AudioDeviceID audio_ = 0;
  bool audioTried_ = false;
  std::vector<std::int16_t> tone_;
  std::uint32_t bells_ = 0;

  std::unique_ptr<graphics::DisplaySnapshot> snapshot_ = std::make_unique<graphics::DisplaySnapshot>();
  Picture picture_;
  Scaler scaler_;
  KeyTranslator translator_;
  std::vector<runtime::KeyCode> keys_;

  Clock::time_point start_ = Clock::now();
  Clock::duration frameInterval_ = 16667us;
  bool shown_ = false;
  std::uint32_t shownVersion_ = 0;
  BlinkPhase shownPhase_{};
  int shownWidth_ = 0, shownHeight_ = 0;
  bool exposed_ = false;
  bool redraw_ = true;
  // Whether presenting waits for the display's refresh by itself.
  double presentShare_ = 0;

  bool ending_ = false;
  bool closed_ = false;
  bool handlersInstalled_ = false;
  int signalStatus_ = 0;
  struct sigaction previous_[std::size(endSignals)]{};
  std::uint64_t framesPresented_ = 0;
  std::optional<Clock::time_point> firstFrame_;
};

bool SdlWindowFrontEnd::open() {
  // Our own handlers below; SDL's would turn Ctrl+C into a close.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_SetHint(SDL_HINT_APP_NAME, windowTitle);
  if (!initialiseVideo()) return false;

  SDL_Rect desktop{0, 0, 640, 480};
  if (SDL_GetDisplayUsableBounds(0, &desktop) != 0) SDL_GetDisplayBounds(0, &desktop);
  Size size = initialWindowSize(desktop.w, desktop.h);
  window_ = SDL_CreateWindow(windowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width, size.height,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) return false;
  SDL_SetWindowMinimumSize(window_, 320, 240);
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) return false;

  SDL_DisplayMode mode{};
  if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate >= 30 && mode.refresh_rate <= 500)
    frameInterval_ = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / mode.refresh_rate));

  for (std::size_t i = 0; i < std::size(endSignals); ++i) {
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(endSignals[i], &action, &previous_[i]);
  }
  handlersInstalled_ = true;
  bells_ = runtime::os::bellCount();
  start_ = Clock::now();
  return true;
}

void SdlWindowFrontEnd::openAudio() {
  audioTried_ = true;
  silenceAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  SDL_AudioSpec wanted{};
  wanted.freq = 48000;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = 1024;
  SDL_AudioSpec obtained{};
  audio_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (audio_ == 0) {
    // No device: the bell stays silent.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  tone_ = bellTone(obtained.freq);
  SDL_PauseAudioDevice(audio_, 0);
}

void SdlWindowFrontEnd::soundBells() {
  std::uint32_t count = runtime::os::bellCount();
  if (count == bells_) return;
  std::uint32_t rings = count - bells_;
  bells_ = count;
  if (!audioTried_) openAudio();
  if (audio_ == 0) return;
  // A burst of refused keys rings a few times, not for ever.
  std::uint32_t toneBytes = static_cast<std::uint32_t>(tone_.size() * sizeof(std::int16_t));
  for (std::uint32_t i = 0; i < rings && SDL_GetQueuedAudioSize(audio_) < 2 * toneBytes; ++i)
    SDL_QueueAudio(audio_, tone_.data(), toneBytes);
}

void SdlWindowFrontEnd::requestEnd() {
  if (ending_) return;
  ending_ = true;
  // The program ends at its next key test, as with E; meanwhile the
  // window is already out of the way.
  runtime::os::requestProgramEnd();
  if (window_) SDL_HideWindow(window_);
}

void SdlWindowFrontEnd::checkSignal() {
  int number = signalNumber;
  if (number == 0 || signalStatus_ != 0) return;
  signalStatus_ = 128 + number;
  requestEnd();
}

void SdlWindowFrontEnd::handleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      requestEnd();
      return;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          requestEnd();
          return;
        case SDL_WINDOWEVENT_EXPOSED:
          exposed_ = true;
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SHOWN:
          redraw_ = true;
          break;
        default:
          break;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      redraw_ = true;
      break;
    default:
      break;
  }
  if (KeyTranslator::Request request = translator_.handle(event, SDL_GetTicks(), keys_);
      request == KeyTranslator::Request::ToggleFullScreen) {
    bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    redraw_ = true;
  }
}

void SdlWindowFrontEnd::pushKeys() {
  // Keys typed after the window was closed would reach nobody.
  if (!ending_)
    for (runtime::KeyCode key : keys_) runtime::keyboard().pushKey(key);
  keys_.clear();
}

bool SdlWindowFrontEnd::ensureTexture(int width, int height) {
  if (texture_ && width == textureWidth_ && height == textureHeight_) return true;
  if (texture_) SDL_DestroyTexture(texture_);
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
  textureWidth_ = texture_ ? width : 0;
  textureHeight_ = texture_ ? height : 0;
  return texture_ != nullptr;
}

void SdlWindowFrontEnd::presentTexture() {
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (texture_) {
    SDL_Rect target{destination_.x, destination_.y, destination_.width, destination_.height};
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
  }
  auto before = Clock::now();
  SDL_RenderPresent(renderer_);
  auto after = Clock::now();
  double share = std::chrono::duration<double>(after - before) / frameInterval_;
  presentShare_ = presentShare_ * 0.8 + std::min(share, 1.0) * 0.2;
  ++framesPresented_;
  if (!firstFrame_) firstFrame_ = after;
  exposed_ = false;
}

bool SdlWindowFrontEnd::updateScreen(Clock::time_point now) {
  int width = 0, height = 0;
  if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0 || width <= 0 || height <= 0) return false;
  auto& display = graphics::display();
  bool textMode = display.biosMode() != graphics::biosGraphics256;
  BlinkPhase phase = blinkPhaseAt(millisecondsSinceStart(now));
  bool changed = !shown_ || redraw_ || display.version() != shownVersion_ || width != shownWidth_ ||
                 height != shownHeight_ || (textMode && phase != shownPhase_);
  if (!changed) {
    if (!exposed_) return false;
    presentTexture();
    return true;
  }

  display.snapshot(*snapshot_);
  renderPicture(*snapshot_, phase, picture_);
  destination_ = fitFourByThree(width, height);
  if (!ensureTexture(destination_.width, destination_.height)) return false;
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return false;
  scaler_.scale(picture_, destination_.width, destination_.height, static_cast<Argb*>(pixels),
                pitch / static_cast<int>(sizeof(Argb)));
  SDL_UnlockTexture(texture_);
  presentTexture();

  shown_ = true;
  redraw_ = false;
  shownVersion_ = snapshot_->version;
  shownPhase_ = phase;
  shownWidth_ = width;
  shownHeight_ = height;
  return true;
}

void SdlWindowFrontEnd::run(const std::atomic<bool>& programDone) {
  auto nextFrame = Clock::now();
  while (!programDone.load(std::memory_order_acquire)) {
    auto now = Clock::now();
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(nextFrame - now).count();
    std::int64_t repeatDue = translator_.millisecondsToRepeat(SDL_GetTicks());
    if (repeatDue >= 0) wait = std::min<std::int64_t>(wait, repeatDue);
    wait = std::clamp<std::int64_t>(wait, 0, 100);

    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, static_cast<int>(wait))) {
      handleEvent(event);
      while (SDL_PollEvent(&event)) handleEvent(event);
    }
    translator_.endOfEvents(keys_);
    translator_.repeat(SDL_GetTicks(), keys_);
    pushKeys();
    checkSignal();
    soundBells();

    now = Clock::now();
    if (now < nextFrame || ending_) continue;
    bool visible = !(SDL_GetWindowFlags(window_) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED));
    bool presented = visible && updateScreen(now);
    // The sound device is opened once the first picture is up.
    if (presented && !audioTried_) openAudio();
    if (presented && presentShare_ >= 0.25) {
      nextFrame = now;  // presenting waited for the refresh already
    } else {
      nextFrame += frameInterval_;
      if (nextFrame < now) nextFrame = now;
    }
  }
}

void SdlWindowFrontEnd::shutDown() {
  if (closed_) return;
  closed_ = true;
  if (audio_) SDL_CloseAudioDevice(audio_);
  audio_ = 0;
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  SDL_Quit();
  if (handlersInstalled_)
    for (std::size_t i = 0; i < std::size(endSignals); ++i) sigaction(endSignals[i], &previous_[i], nullptr);
}

}  // namespace

std::unique_ptr<WindowFrontEnd> openWindow() {
  auto frontEnd = std::make_unique<SdlWindowFrontEnd>();
  if (!frontEnd->open()) return nullptr;  // the destructor gives back what was opened
  return frontEnd;
}

}  // namespace window

std::unique_ptr<FrontEnd> openWindowFrontEnd() {
  // Without a display to talk to, SDL would try each of its video drivers
  // and complain on standard error; the terminal is the answer then.
  auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
  };
  if (!set("DISPLAY") && !set("WAYLAND_DISPLAY")) return nullptr;
  return window::openWindow();
}

}  // namespace platform
