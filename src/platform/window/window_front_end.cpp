#include "window_front_end.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "graphics/display_adapter.h"
#include "platform/end_signals.h"
#include "platform/front_end_choice.h"
#include "platform/picture/picture.h"
#include "platform/png/indexed_png.h"
#include "platform/program_title.h"
#include "platform/window/key_translator.h"
#include "platform/window/picture_saving.h"
#include "runtime/keyboard.h"
#include "runtime/os_services.h"

// Last: Xlib's macros (None, Bool, Status) would clash with names above.
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "x_display_lock.h"
#include "x_errors.h"

namespace platform {

namespace window {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* windowTitle = programTitle;

// The first signal that ends the run; once the window has gone the process
// ends by it.
volatile sig_atomic_t signalNumber = 0;
void onSignal(int number) {
  if (signalNumber == 0) signalNumber = number;
}

// The event that tells the loop the program has handed over a picture.
std::atomic<Uint32> changeEventType{0};

// On the program thread, at most about once a frame; SDL's queue takes
// events from any thread and wakes the loop's wait.
void onDisplayChange() {
  SDL_Event event{};
  event.type = changeEventType.load(std::memory_order_relaxed);
  SDL_PushEvent(&event);
}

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

// libwayland reports a failed connection on standard error ("XDG_RUNTIME_DIR
// is invalid"); the program's own messages are the only ones it shows.
void ignoreWaylandLog(const char*, va_list) {}
void silenceWayland() {
  void* wayland = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_NOLOAD);
  if (!wayland) wayland = dlopen("libwayland-client.so.0", RTLD_NOW);
  if (!wayland) return;
  using Handler = void (*)(const char*, va_list);
  if (auto set = reinterpret_cast<void (*)(Handler)>(dlsym(wayland, "wl_log_set_handler_client")))
    set(ignoreWaylandLog);
}

// Whether a compositor listens where WAYLAND_DISPLAY points (a name in
// XDG_RUNTIME_DIR, or a path): a stale variable is no reason to try.
bool waylandListening() {
  if (const char* socketFd = SDL_getenv("WAYLAND_SOCKET"); socketFd && *socketFd) return true;
  const char* name = SDL_getenv("WAYLAND_DISPLAY");
  if (!name || !*name) return false;
  std::string path = name;
  if (name[0] != '/') {
    const char* runtime = SDL_getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/') return false;
    path = std::string(runtime) + "/" + name;
  }
  sockaddr_un address{};
  if (path.size() >= sizeof address.sun_path) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool listening = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return listening;
}

// Video drivers that give a window on a desktop; a bare console's frame
// buffer is left to the terminal front end. (A driver named in SDL's own
// environment variable still wins over these hints.)
bool initialiseVideo() {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
  if (!waylandListening()) return false;
  silenceWayland();
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
  return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

// The X server going away. Xlib calls the I/O error handler and then the
// exit handler, whose default ends the process on the spot while the
// program thread still runs. Ours return instead: the SDL call in progress
// comes back, the main loop sees the loss and ends the run in order.
std::atomic<bool> displayLost{false};
std::atomic<bool> lossHandled{false};           // the exit handler is in place
std::atomic<Display*> handledDisplay{nullptr};  // on this connection
std::string displayName;                        // "X display :1", "Wayland display wayland-1"

// Once, whichever connection finds the loss first.
void reportLostDisplay() {
  static std::atomic<bool> reported{false};
  if (reported.exchange(true)) return;
  std::fprintf(stderr, "lissajous: the connection to the %s was lost\n", displayName.c_str());
}
int onDisplayIoError(Display* display) {
  displayLost.store(true, std::memory_order_release);
  // Opening or closing the window, no program thread runs, so ending here
  // leaves nothing behind. SDL's other connection (it wakes the event wait
  // when the program thread hands over a picture) has Xlib's exit handler,
  // which would end the process without a word: end it here, with one.
  if (!lossHandled.load(std::memory_order_acquire) || display != handledDisplay.load(std::memory_order_acquire)) {
    reportLostDisplay();
    _exit(1);
  }
  return 0;
}

void onDisplayIoErrorExit(Display* display, void*) {
  displayLost.store(true, std::memory_order_release);
  // Xlib gave up the display's lock before the handlers, expecting the
  // process to end here; the Xlib call that goes on releases it once more.
  relockDisplay(display);
}

// What the X server refused, in Xlib's words.
void reportXTrouble(Display* display) {
  if (xTrouble() == XTrouble::WindowDestroyed) {
    std::fprintf(stderr, "lissajous: the window on the %s was destroyed by another program\n", displayName.c_str());
    return;
  }
  XRefusal refusal = firstXRefusal();
  char text[160] = "";
  if (display) XGetErrorText(display, refusal.errorCode, text, sizeof text);
  std::fprintf(stderr, "lissajous: the %s refused a request of the window: %s (request %d.%d)\n", displayName.c_str(),
               *text ? text : "unknown error", refusal.requestCode, refusal.minorCode);
}

// The compositor going away: SDL takes it for a request to quit, and
// libwayland keeps the error. SDL loads the library; so do we, for that one
// call.
int waylandError(void* display) {
  using GetError = int (*)(void*);
  static GetError getError = [] {
    void* wayland = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_NOLOAD);
    return wayland ? reinterpret_cast<GetError>(dlsym(wayland, "wl_display_get_error")) : nullptr;
  }();
  return getError ? getError(display) : 0;
}

// Whether the X server renders with a graphics card (direct rendering);
// without, OpenGL would be Mesa's software rasteriser.
bool serverRendersDirectly(Display* display) {
  int opcode = 0, event = 0, error = 0;
  return XQueryExtension(display, "DRI3", &opcode, &event, &error) ||
         XQueryExtension(display, "DRI2", &opcode, &event, &error);
}

// Whether a window manager runs that takes full-screen requests.
bool windowManagerDoesFullScreen(Display* display) {
  Window root = DefaultRootWindow(display);
  auto property = [&](Window window, const char* name, Atom type, std::vector<unsigned long>& values) {
    values.clear();
    Atom atom = XInternAtom(display, name, False);
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, atom, 0, 4096, False, type, &actualType, &format, &count, &after, &data) !=
            Success ||
        !data)
      return false;
    if (actualType == type && format == 32) {
      auto* items = reinterpret_cast<unsigned long*>(data);  // format 32 comes as longs
      values.assign(items, items + count);
    }
    XFree(data);
    return !values.empty();
  };
  std::vector<unsigned long> check, again, supported;
  // The check window names itself: a stale root property from a window
  // manager that has gone does not count.
  if (!property(root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, check)) return false;
  if (!property(static_cast<Window>(check[0]), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, again) || again[0] != check[0])
    return false;
  if (!property(root, "_NET_SUPPORTED", XA_ATOM, supported)) return false;
  Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  return std::find(supported.begin(), supported.end(), fullScreen) != supported.end();
}

// OpenGL that the CPU renders: no gain over blitting the picture ourselves.
bool softwareOpenGl(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (!getString) return false;
  constexpr unsigned glRenderer = 0x1F01;
  const char* name = reinterpret_cast<const char*>(getString(glRenderer));
  if (!name) return false;
  for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
    if (std::strstr(name, software)) return true;
  return false;
}

class SdlWindowFrontEnd final : public WindowFrontEnd {
 public:
  // Ended by a signal: the process ends by it here, after the program's
  // last words are on standard error.
  ~SdlWindowFrontEnd() override {
    shutDown();
    if (int number = signalStatus_ > 128 ? signalStatus_ - 128 : 0) endBy(number);
  }

  bool open();
  void run(const std::atomic<bool>& programDone) override;
  void shutDown() override;
  // 128 + the signal that ended the run, or 1 when the display was lost.
  int signalStatus() const override { return signalStatus_; }
  std::uint64_t framesPresented() const override { return framesPresented_; }
  std::optional<Clock::time_point> firstFrameTime() const override { return firstFrame_; }

 private:
  void handleEvent(const SDL_Event& event);
  void pushKeys();
  void toggleFullScreen();
  void saveShownPicture();
  void chooseRenderer();
  // The size that the window really shows, in pixels.
  bool drawableSize(int& width, int& height);
  // true when a frame was presented
  bool updateScreen(Clock::time_point now);
  bool drawToSurface(bool whole);
  bool drawToTexture(bool whole);
  void presentTexture();
  void countFrame();
  bool ensureTexture(int width, int height);
  void openAudio();
  void soundBells();
  void checkSignal();
  bool checkDisplay();
  void requestEnd();
  std::int64_t millisecondsSinceStart(Clock::time_point now) const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(now - start_).count();
  }

  SDL_Window* window_ = nullptr;
  Display* xDisplay_ = nullptr;  // when the window is on an X server
  Window xWindow_ = 0;
  void* waylandDisplay_ = nullptr;  // when the window is on a Wayland compositor
  // The picture goes to the window's own surface (a plain blit of what
  // changed) unless a renderer is worth its cost: a graphics card, or a
  // video driver without a surface of its own.
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureWidth_ = 0, textureHeight_ = 0;
  SDL_Surface* surface_ = nullptr;  // the window's, while valid
  SDL_Surface* staging_ = nullptr;  // our format, when the window's differs
  Rect destination_{};
  std::vector<RowSpan> spans_;
  std::vector<SDL_Rect> rects_;
  SDL_AudioDeviceID audio_ = 0;
  bool audioTried_ = false;
  std::vector<std::int16_t> tone_;
  std::uint32_t bells_ = 0;

  std::unique_ptr<graphics::DisplaySnapshot> snapshot_ = std::make_unique<graphics::DisplaySnapshot>();
  std::unique_ptr<graphics::DisplaySnapshot> shownSnapshot_ = std::make_unique<graphics::DisplaySnapshot>();
  Picture picture_;
  std::vector<std::uint8_t> changedRows_;
  Scaler scaler_;
  KeyTranslator translator_;
  std::vector<runtime::KeyCode> keys_;

  Clock::time_point start_ = Clock::now();
  Clock::duration frameInterval_ = 16667us;
  bool shown_ = false;
  BlinkPhase shownPhase_{};
  int shownWidth_ = 0, shownHeight_ = 0;
  bool exposed_ = false;
  bool redraw_ = true;
  Clock::time_point lastActivity_ = Clock::now();  // the last key, window event or change of the display
  // The looks for a new picture keep to the frame rate: the last one's
  // time, and that of the look before the last new picture shown.
  Clock::time_point look_{}, lookBeforePicture_{};
  bool lookSoon_ = false;
  // The program handed over a picture.
  bool changeArrived_ = false;
  bool sizeUnsure_ = true;  // ask the X server for the window's real size
  int realWidth_ = 0, realHeight_ = 0;
  // Full screen by hand, without a window manager: the window's place before.
  bool coveringScreen_ = false;
  SDL_Rect windowedPlace_{};
  // Whether presenting waits for the display's refresh by itself.
  double presentShare_ = 0;

  bool ending_ = false;
  bool closed_ = false;
  int signalStatus_ = 0;
  SignalHandlers handlers_;
  std::uint64_t framesPresented_ = 0;
  std::optional<Clock::time_point> firstFrame_;
  TitleNotice titleNotice_;  // Ctrl+S's saved picture
};

bool SdlWindowFrontEnd::open() {
  // Our own handlers below; SDL's would turn Ctrl+C into a close.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_SetHint(SDL_HINT_APP_NAME, windowTitle);
  // The window's surface as the X server's own image, not an OpenGL texture.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  const char* x = SDL_getenv("DISPLAY");
  displayName = std::string("X display ") + (x ? x : "");
  XSetIOErrorHandler(onDisplayIoError);
  installXErrorHandler();
  if (!initialiseVideo()) return false;

  SDL_Rect desktop{0, 0, 640, 480};
  if (SDL_GetDisplayUsableBounds(0, &desktop) != 0) SDL_GetDisplayBounds(0, &desktop);
  Size size = initialWindowSize(desktop.w, desktop.h);
  window_ = SDL_CreateWindow(windowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width, size.height,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) return false;
  SDL_SetWindowMinimumSize(window_, 320, 240);

  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) {
    xDisplay_ = info.info.x11.display;
    xWindow_ = info.info.x11.window;
    displayName = std::string("X display ") + DisplayString(xDisplay_);
    XSetIOErrorHandler(onDisplayIoError);  // again, in case SDL set its own
    XSetIOErrorExitHandler(xDisplay_, onDisplayIoErrorExit, nullptr);
    handledDisplay.store(xDisplay_, std::memory_order_release);
    lossHandled.store(true, std::memory_order_release);
    // The window's DestroyNotify, when another client destroys it.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  } else if (info.subsystem == SDL_SYSWM_WAYLAND) {
    waylandDisplay_ = info.info.wl.display;
    const char* name = SDL_getenv("WAYLAND_DISPLAY");
    displayName = std::string("Wayland display ") + (name && *name ? name : "wayland-0");
  }
  chooseRenderer();
  if (xDisplay_ && SDL_GetWindowWMInfo(window_, &info)) xWindow_ = info.info.x11.window;  // a renderer may remake it
  if (xDisplay_) watchXWindow(xWindow_);
  if (!renderer_ && !SDL_GetWindowSurface(window_)) {
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) return false;
  }

  SDL_DisplayMode mode{};
  if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate >= 30 && mode.refresh_rate <= 500)
    frameInterval_ =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / mode.refresh_rate));

  handlers_.installEnding(onSignal);
  bells_ = runtime::os::bellCount();
  if (Uint32 type = SDL_RegisterEvents(1); type != static_cast<Uint32>(-1)) {
    changeEventType.store(type, std::memory_order_relaxed);
    graphics::display().setChangeListener(onDisplayChange);
  }
  start_ = Clock::now();
  return true;
}

void SdlWindowFrontEnd::chooseRenderer() {
  // A renderer named in SDL's environment variable is used as asked.
  const char* named = SDL_getenv("SDL_RENDER_DRIVER");
  bool asked = named && *named;
  if (xDisplay_ && !asked && !serverRendersDirectly(xDisplay_)) return;
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (renderer_ && xDisplay_ && !asked && softwareOpenGl(renderer_)) {
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
  }
  if (!renderer_ && !xDisplay_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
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

bool SdlWindowFrontEnd::checkDisplay() {
  if (waylandDisplay_ && !displayLost.load(std::memory_order_acquire) && waylandError(waylandDisplay_) != 0)
    displayLost.store(true, std::memory_order_release);
  bool lost = displayLost.load(std::memory_order_acquire);
  if (!lost && xTrouble() == XTrouble::NoTrouble) return false;
  if (signalStatus_ == 0) {
    if (lost)
      reportLostDisplay();
    else
      reportXTrouble(xDisplay_);
    signalStatus_ = 1;
    // Whatever the program does next, it has nothing to show it.
    ending_ = true;
    runtime::os::requestProgramEnd();
  }
  return true;
}

void SdlWindowFrontEnd::handleEvent(const SDL_Event& event) {
  if (event.type == changeEventType.load(std::memory_order_relaxed) && event.type != 0) {
    changeArrived_ = true;
    return;
  }
  switch (event.type) {
    case SDL_QUIT:
      // Also what SDL makes of a compositor that has gone.
      if (!checkDisplay()) requestEnd();
      return;
    case SDL_SYSWMEVENT:
      if (const SDL_SysWMmsg* message = event.syswm.msg;
          message && message->subsystem == SDL_SYSWM_X11 && message->msg.x11.event.type == DestroyNotify)
        noteXWindowDestroyed(message->msg.x11.event.xdestroywindow.window);
      return;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: requestEnd(); return;
        case SDL_WINDOWEVENT_EXPOSED:
          exposed_ = true;
          lookSoon_ = true;
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SHOWN:
          redraw_ = true;
          sizeUnsure_ = true;
          lookSoon_ = true;
          break;
        default: break;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET: redraw_ = true; break;
    default: break;
  }
  KeyTranslator::Request request = translator_.handle(event, SDL_GetTicks(), keys_);
  if (request == KeyTranslator::Request::ToggleFullScreen) toggleFullScreen();
  if (request == KeyTranslator::Request::SavePicture) saveShownPicture();
}

void SdlWindowFrontEnd::saveShownPicture() {
  auto now = Clock::now();
  auto screen = std::make_unique<graphics::DisplaySnapshot>();
  graphics::display().snapshot(*screen);
  std::string notice =
      savePicture(*screen, blinkPhaseAt(millisecondsSinceStart(now)), png::picturesFolder(), std::time(nullptr));
  titleNotice_.show(window_, notice, now);
}

void SdlWindowFrontEnd::toggleFullScreen() {
  redraw_ = true;
  sizeUnsure_ = true;
  lookSoon_ = true;
  if (coveringScreen_) {
    coveringScreen_ = false;
    SDL_SetWindowSize(window_, windowedPlace_.w, windowedPlace_.h);
    SDL_SetWindowPosition(window_, windowedPlace_.x, windowedPlace_.y);
    return;
  }
  bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (full || !xDisplay_ || windowManagerDoesFullScreen(xDisplay_)) {
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    return;
  }
  // Nobody to ask for full screen (SDL would then only believe it had it):
  // the window covers its screen itself, which the X server does at once.
  SDL_Rect screen{};
  int index = SDL_GetWindowDisplayIndex(window_);
  if (index < 0 || SDL_GetDisplayBounds(index, &screen) != 0) return;
  SDL_GetWindowPosition(window_, &windowedPlace_.x, &windowedPlace_.y);
  SDL_GetWindowSize(window_, &windowedPlace_.w, &windowedPlace_.h);
  coveringScreen_ = true;
  SDL_SetWindowPosition(window_, screen.x, screen.y);
  SDL_SetWindowSize(window_, screen.w, screen.h);
  SDL_RaiseWindow(window_);
}

void SdlWindowFrontEnd::pushKeys() {
  // Keys typed after the window was closed would reach nobody.
  if (!ending_)
    for (runtime::KeyCode key : keys_) runtime::keyboard().pushKey(key);
  keys_.clear();
}

bool SdlWindowFrontEnd::drawableSize(int& width, int& height) {
  if (renderer_) {
    if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) return false;
  } else {
    surface_ = SDL_GetWindowSurface(window_);  // a new one after a resize
    if (!surface_) return false;
    width = surface_->w;
    height = surface_->h;
  }
  // What SDL believes can be more than the X window is (a full-screen
  // request that nobody granted): the picture fits what the window shows.
  if (xDisplay_ && sizeUnsure_) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(xDisplay_, xWindow_, &attributes)) {
      realWidth_ = attributes.width;
      realHeight_ = attributes.height;
    }
    sizeUnsure_ = false;
  }
  if (xDisplay_ && !renderer_ && realWidth_ > 0 && realHeight_ > 0) {
    width = std::min(width, realWidth_);
    height = std::min(height, realHeight_);
  }
  return width > 0 && height > 0;
}

bool SdlWindowFrontEnd::ensureTexture(int width, int height) {
  if (texture_ && width == textureWidth_ && height == textureHeight_) return true;
  if (texture_) SDL_DestroyTexture(texture_);
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
  textureWidth_ = texture_ ? width : 0;
  textureHeight_ = texture_ ? height : 0;
  return texture_ != nullptr;
}

void SdlWindowFrontEnd::countFrame() {
  ++framesPresented_;
  if (!firstFrame_) firstFrame_ = Clock::now();
  exposed_ = false;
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
  double share = std::chrono::duration<double>(Clock::now() - before) / frameInterval_;
  presentShare_ = presentShare_ * 0.8 + std::min(share, 1.0) * 0.2;
  countFrame();
}

bool SdlWindowFrontEnd::drawToTexture(bool whole) {
  if (texture_ && (textureWidth_ != destination_.width || textureHeight_ != destination_.height)) whole = true;
  if (!ensureTexture(destination_.width, destination_.height)) return false;
  scaler_.prepare(picture_, destination_.width, destination_.height, whole ? nullptr : &changedRows_, spans_);
  if (!spans_.empty()) {
    // One lock over the rows that changed: a streaming texture uploads only that.
    int first = spans_.front().first, count = spans_.back().first + spans_.back().count - first;
    SDL_Rect rows{0, first, destination_.width, count};
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, &rows, &pixels, &pitch) != 0) return false;
    scaler_.writeRows(first, count, static_cast<Argb*>(pixels), pitch / static_cast<int>(sizeof(Argb)));
    SDL_UnlockTexture(texture_);
  }
  presentTexture();
  return true;
}

bool SdlWindowFrontEnd::drawToSurface(bool whole) {
  SDL_Surface* target = surface_;
  // Our pixels are 0xAARRGGBB words; a window of another format gets them
  // through a surface of ours.
  bool direct = target->format->BytesPerPixel == 4 && target->format->Rmask == 0x00FF0000 &&
                target->format->Gmask == 0x0000FF00 && target->format->Bmask == 0x000000FF;
  if (!direct) {
    if (!staging_ || staging_->w != target->w || staging_->h != target->h) {
      if (staging_) SDL_FreeSurface(staging_);
      staging_ = SDL_CreateRGBSurfaceWithFormat(0, target->w, target->h, 32, SDL_PIXELFORMAT_ARGB8888);
      if (!staging_) return false;
      whole = true;
    }
    target = staging_;
  }
  if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return false;
  if (whole) SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
  scaler_.prepare(picture_, destination_.width, destination_.height, whole ? nullptr : &changedRows_, spans_);
  int pitch = target->pitch / static_cast<int>(sizeof(Argb));
  auto* origin =
      static_cast<Argb*>(target->pixels) + static_cast<std::ptrdiff_t>(destination_.y) * pitch + destination_.x;
  rects_.clear();
  for (RowSpan span : spans_) {
    scaler_.writeRows(span.first, span.count, origin + static_cast<std::ptrdiff_t>(span.first) * pitch, pitch);
    rects_.push_back(SDL_Rect{destination_.x, destination_.y + span.first, destination_.width, span.count});
  }
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  if (whole) rects_.assign(1, SDL_Rect{0, 0, surface_->w, surface_->h});
  if (!direct)
    for (SDL_Rect rect : rects_) SDL_BlitSurface(staging_, &rect, surface_, &rect);
  if (rects_.empty()) return false;
  SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
  countFrame();
  return true;
}

bool SdlWindowFrontEnd::updateScreen(Clock::time_point now) {
  int width = 0, height = 0;
  if (!drawableSize(width, height)) return false;
  auto& display = graphics::display();
  bool textMode = display.biosMode() != graphics::biosGraphics256;
  BlinkPhase phase = blinkPhaseAt(millisecondsSinceStart(now));
  bool resized = width != shownWidth_ || height != shownHeight_;
  bool whole = !shown_ || redraw_ || resized;
  bool changed = whole || display.versionSince(shownSnapshot_->version) != shownSnapshot_->version ||
                 (textMode && phase != shownPhase_);
  if (!changed) {
    if (!exposed_) return false;
    // Uncovered: the last frame again, as it stands.
    if (renderer_) {
      presentTexture();
    } else {
      SDL_UpdateWindowSurface(window_);
      countFrame();
    }
    return true;
  }

  display.snapshot(*snapshot_);
  const bool newPicture = snapshot_->version != shownSnapshot_->version;
  if (newPicture) lastActivity_ = now;
  bool pictureChanged =
      updatePicture(*snapshot_, phase, shown_ ? shownSnapshot_.get() : nullptr, shownPhase_, picture_, changedRows_);
  std::swap(snapshot_, shownSnapshot_);
  shownPhase_ = phase;
  if (!pictureChanged && !whole && !exposed_) return false;

  destination_ = fitFourByThree(width, height);
  bool presented = renderer_ ? drawToTexture(whole) : drawToSurface(whole || exposed_);
  if (!presented) {
    redraw_ = true;  // the rows taken from this picture are not on the screen
    return false;
  }
  shown_ = true;
  if (newPicture) lookBeforePicture_ = look_;
  redraw_ = false;
  shownWidth_ = width;
  shownHeight_ = height;
  return true;
}

void SdlWindowFrontEnd::run(const std::atomic<bool>& programDone) {
  auto nextFrame = Clock::now();
  bool showNow = false;  // a picture handed over between two looks
  while (!programDone.load(std::memory_order_acquire) && !checkDisplay()) {
    auto now = Clock::now();
    auto wait = showNow ? 0 : std::chrono::ceil<std::chrono::milliseconds>(nextFrame - now).count();
    std::int64_t repeatDue = translator_.millisecondsToRepeat(SDL_GetTicks());
    if (repeatDue >= 0) wait = std::min<std::int64_t>(wait, repeatDue);
    wait = std::clamp<std::int64_t>(wait, 0, 100);

    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, static_cast<int>(wait))) {
      handleEvent(event);
      while (SDL_PollEvent(&event)) handleEvent(event);
    }
    if (checkDisplay()) break;
    translator_.endOfEvents(keys_);
    translator_.repeat(SDL_GetTicks(), keys_);
    now = Clock::now();
    if (!keys_.empty()) lastActivity_ = now;
    if (lookSoon_) {
      // An uncovered or resized window needs its picture: look soon.
      lastActivity_ = now;
      nextFrame = std::min(nextFrame, now + frameInterval_);
      lookSoon_ = false;
    }
    if (changeArrived_) {
      // A new picture (the echo of a key, say) is shown at once (at the
      // next refresh where presenting waits for it), but one a frame: a
      // second one after the same look waits for the next look. A blink of
      // the cursor in between does not count.
      changeArrived_ = false;
      bool presentWaits = renderer_ && presentShare_ >= 0.25;
      if (presentWaits || now - lookBeforePicture_ >= frameInterval_) showNow = true;
    }
    pushKeys();
    checkSignal();
    soundBells();
    titleNotice_.update(window_, now);

    const bool lookDue = now >= nextFrame;
    if ((!lookDue && !showNow) || ending_) continue;
    showNow = false;
    if (lookDue) look_ = nextFrame;
    bool visible = !(SDL_GetWindowFlags(window_) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED));
    bool presented = visible && updateScreen(now);
    // The sound device is opened once the first picture is up.
    if (presented && !audioTried_) openAudio();
    if (presented && renderer_ && presentShare_ >= 0.25) {
      nextFrame = now;  // presenting waited for the refresh already
    } else if (lookDue) {
      // A frame or two late (a busy machine) is made up; further behind,
      // the count starts again from now.
      nextFrame += frameInterval_;
      if (now - nextFrame > 2 * frameInterval_) nextFrame = now;
    }
    // A text screen that has stood still for a while changes again when the
    // program hands over a picture (which wakes us): until then the window
    // looks now and then, and at each blink of the cursor on time.
    if (now - lastActivity_ > 1s && graphics::display().biosMode() != graphics::biosGraphics256) {
      auto blink = now + std::chrono::milliseconds(millisecondsToNextBlink(millisecondsSinceStart(now)));
      nextFrame = std::max(nextFrame, std::min(now + 100ms, blink));
    }
  }
}

void SdlWindowFrontEnd::shutDown() {
  if (closed_) return;
  closed_ = true;
  // The program thread has ended: nobody hands over pictures any more.
  graphics::display().setChangeListener(nullptr);
  if (audio_) SDL_CloseAudioDevice(audio_);
  audio_ = 0;
  if (staging_) SDL_FreeSurface(staging_);
  staging_ = nullptr;
  // A window destroyed after the last look is found out here (the error
  // handler notes it).
  if (xDisplay_ && !displayLost.load(std::memory_order_acquire) && xTrouble() == XTrouble::NoTrouble) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(xDisplay_, xWindow_, &attributes);
  }
  // Closing a window waits for the server's answer, which never comes from a
  // lost display, nor for a window that another client destroyed (SDL waits
  // for its unmapping): what the display held goes with the process.
  if (displayLost.load(std::memory_order_acquire) || xTrouble() != XTrouble::NoTrouble) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  } else {
    // Closing waits for the server, which must not go away meanwhile
    // unnoticed (the program thread has ended by now).
    lossHandled.store(false, std::memory_order_release);
    ignoreXErrors(true);
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
  }
  surface_ = nullptr;
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  xDisplay_ = nullptr;
  waylandDisplay_ = nullptr;
  lossHandled.store(false, std::memory_order_release);
  handlers_.restore();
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
