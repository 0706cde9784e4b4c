// The picture alone in a window that another program made: a screen
// saver's window, or the root window. No keys are read (the keyboard is the
// saver's), no bell rings, and only the graphics screen is shown, fitted at
// 4:3 and letterboxed as in the program's own window.
#include <SDL2/SDL.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "graphics/display_adapter.h"
#include "platform/end_signals.h"
#include "platform/front_end_choice.h"
#include "platform/picture/picture.h"

// Last: Xlib's macros (None, Bool, Status) would clash with names above.
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

#include "x_errors.h"

namespace platform {

namespace window {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A saver's picture changes slowly: half the usual frame rate is plenty.
constexpr auto frameInterval = 33ms;
// The longest the loop sleeps: a signal is seen within it.
constexpr int longestWaitMs = 10;

volatile sig_atomic_t signalNumber = 0;
void onSignal(int number) {
  if (signalNumber == 0) signalNumber = number;
}

// The look-up's refusal shows in its call's result.
int onLookUpError(Display*, XErrorEvent*) { return 0; }

// The display gone: nothing to show and no terminal to give back.
std::string displayName;
int onDisplayIoError(Display*) {
  std::fprintf(stderr, "lissajous: the connection to the display %s was lost\n", displayName.c_str());
  _exit(1);
}

// Whether the window exists, asked on a connection of our own before SDL
// sees it: SDL would take a bad id for a fatal error.
bool lookUpWindow(const ForeignWindow& wanted, unsigned long& id, std::string& why) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    const char* name = std::getenv("DISPLAY");
    why = name && *name ? std::string("cannot open the display ") + name
                        : std::string("no X display to draw on (DISPLAY is not set)");
    return false;
  }
  displayName = DisplayString(display);
  id = wanted.root ? DefaultRootWindow(display) : static_cast<unsigned long>(wanted.id);
  XErrorHandler before = XSetErrorHandler(onLookUpError);
  XWindowAttributes attributes{};
  Status found = XGetWindowAttributes(display, id, &attributes);
  XSync(display, False);
  XSetErrorHandler(before);
  XCloseDisplay(display);
  if (!found) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", id);
    why = std::string("there is no window ") + text + " on the display " + displayName;
    return false;
  }
  return true;
}

class ForeignWindowFrontEnd final : public FrontEnd {
 public:
  ~ForeignWindowFrontEnd() override {
    shutDown();
    if (int number = signalStatus_ > 128 ? signalStatus_ - 128 : 0) endBy(number);
  }

  bool open(const ForeignWindow& wanted);
  void run(const std::atomic<bool>& programDone) override;
  void shutDown() override;
  int signalStatus() const override { return signalStatus_; }

 private:
  bool ending();
  void handleEvent(const SDL_Event& event);
  void draw(bool whole);

  SDL_Window* window_ = nullptr;
  Window xWindow_ = 0;
  SDL_Surface* staging_ = nullptr;
  std::unique_ptr<graphics::DisplaySnapshot> snapshot_ = std::make_unique<graphics::DisplaySnapshot>();
  std::unique_ptr<graphics::DisplaySnapshot> shownSnapshot_ = std::make_unique<graphics::DisplaySnapshot>();
  Picture picture_;
  std::vector<std::uint8_t> changedRows_;
  Scaler scaler_;
  std::vector<RowSpan> spans_;
  std::vector<SDL_Rect> rects_;
  bool shown_ = false;
  bool redraw_ = true;
  bool closed_ = false;
  bool sdlStarted_ = false;
  int signalStatus_ = 0;
  SignalHandlers handlers_;
};

bool ForeignWindowFrontEnd::open(const ForeignWindow& wanted) {
  unsigned long id = 0;
  std::string why;
  if (!lookUpWindow(wanted, id, why)) {
    std::fprintf(stderr, "lissajous: %s\n", why.c_str());
    return false;
  }
  xWindow_ = id;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  XSetIOErrorHandler(onDisplayIoError);
  // Before SDL starts: SDL passes the errors it does not want on to it.
  installXErrorHandler();
  watchXWindow(id);
  // Another client (a window manager) already takes the root window's
  // button presses; SDL asks for them too, and they are not needed here.
  tolerateXAccessErrors(true);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "lissajous: cannot open the display %s (%s)\n", displayName.c_str(), SDL_GetError());
    return false;
  }
  sdlStarted_ = true;
  XSetIOErrorHandler(onDisplayIoError);
  // Every X event, so that the window's destruction is seen.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  window_ = SDL_CreateWindowFrom(reinterpret_cast<void*>(static_cast<std::uintptr_t>(id)));
  if (!window_ || xTrouble() != XTrouble::NoTrouble) {
    std::fprintf(stderr, "lissajous: cannot draw into the window 0x%lx (%s)\n", id,
                 window_ ? "it has gone" : SDL_GetError());
    return false;
  }

  handlers_.installEnding(onSignal);
  return true;
}

// A saver ends its hack with SIGTERM (or SIGINT from a terminal), or by
// destroying its window: that is its normal end. Other signals end the
// process by themselves, as ever; a refused request ends it with status 1.
bool ForeignWindowFrontEnd::ending() {
  if (int number = signalNumber; number != 0) {
    if (number != SIGTERM && number != SIGINT) signalStatus_ = 128 + number;
    return true;
  }
  switch (xTrouble()) {
    case XTrouble::NoTrouble: return false;
    case XTrouble::WindowDestroyed: return true;
    case XTrouble::RequestRefused:
      if (signalStatus_ == 0) {
        const XRefusal refusal = firstXRefusal();
        std::fprintf(stderr, "lissajous: the display %s refused a request (error %d, request %d.%d)\n",
                     displayName.c_str(), refusal.errorCode, refusal.requestCode, refusal.minorCode);
        signalStatus_ = 1;
      }
      return true;
  }
  return true;
}

void ForeignWindowFrontEnd::handleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_SYSWMEVENT:
      if (event.syswm.msg && event.syswm.msg->subsystem == SDL_SYSWM_X11) {
        const XEvent& x = event.syswm.msg->msg.x11.event;
        if (x.type == DestroyNotify) noteXWindowDestroyed(x.xdestroywindow.window);
      }
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          event.window.event == SDL_WINDOWEVENT_RESIZED || event.window.event == SDL_WINDOWEVENT_SHOWN)
        redraw_ = true;
      break;
    default: break;
  }
}

void ForeignWindowFrontEnd::draw(bool whole) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface || surface->w <= 0 || surface->h <= 0) return;
  if (!staging_ || staging_->w != surface->w || staging_->h != surface->h) {
    if (staging_) SDL_FreeSurface(staging_);
    staging_ = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!staging_) return;
    whole = true;
  }
  const bool graphicsShown = snapshot_->biosMode == graphics::biosGraphics256;
  if (SDL_MUSTLOCK(staging_) && SDL_LockSurface(staging_) != 0) return;
  rects_.clear();
  if (whole) SDL_FillRect(staging_, nullptr, SDL_MapRGB(staging_->format, 0, 0, 0));
  if (graphicsShown) {
    const Rect place = fitFourByThree(staging_->w, staging_->h);
    scaler_.prepare(picture_, place.width, place.height, whole ? nullptr : &changedRows_, spans_);
    const int pitch = staging_->pitch / static_cast<int>(sizeof(Argb));
    auto* origin = static_cast<Argb*>(staging_->pixels) + static_cast<std::ptrdiff_t>(place.y) * pitch + place.x;
    for (RowSpan span : spans_) {
      scaler_.writeRows(span.first, span.count, origin + static_cast<std::ptrdiff_t>(span.first) * pitch, pitch);
      rects_.push_back(SDL_Rect{place.x, place.y + span.first, place.width, span.count});
    }
  }
  if (SDL_MUSTLOCK(staging_)) SDL_UnlockSurface(staging_);
  if (whole) rects_.assign(1, SDL_Rect{0, 0, surface->w, surface->h});
  for (SDL_Rect rect : rects_) SDL_BlitSurface(staging_, &rect, surface, &rect);
  if (!rects_.empty()) SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
}

void ForeignWindowFrontEnd::run(const std::atomic<bool>& programDone) {
  auto nextFrame = Clock::now();
  while (!programDone.load(std::memory_order_acquire) && !ending()) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, longestWaitMs)) {
      handleEvent(event);
      while (SDL_PollEvent(&event)) handleEvent(event);
    }
    if (ending()) break;
    auto now = Clock::now();
    if (now < nextFrame) continue;
    nextFrame = now + frameInterval;

    auto& display = graphics::display();
    const bool changed = display.versionSince(shownSnapshot_->version) != shownSnapshot_->version;
    if (!changed && !redraw_ && shown_) continue;
    display.snapshot(*snapshot_);
    bool whole = redraw_ || !shown_ || snapshot_->biosMode != shownSnapshot_->biosMode;
    if (snapshot_->biosMode == graphics::biosGraphics256)
      updatePicture(*snapshot_, BlinkPhase{}, whole ? nullptr : shownSnapshot_.get(), BlinkPhase{}, picture_,
                    changedRows_);
    draw(whole);
    std::swap(snapshot_, shownSnapshot_);
    shown_ = true;
    redraw_ = false;
  }
}

void ForeignWindowFrontEnd::shutDown() {
  if (closed_) return;
  closed_ = true;
  if (staging_) SDL_FreeSurface(staging_);
  staging_ = nullptr;
  // The window is another's: SDL leaves it standing. It may have gone.
  ignoreXErrors(true);
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  if (sdlStarted_) SDL_Quit();
  sdlStarted_ = false;
  handlers_.restore();
}

}  // namespace

}  // namespace window

std::unique_ptr<FrontEnd> openForeignWindowFrontEnd(const ForeignWindow& wanted) {
  auto frontEnd = std::make_unique<window::ForeignWindowFrontEnd>();
  if (!frontEnd->open(wanted)) return nullptr;
  return frontEnd;
}

}  // namespace platform
