// The web page front end: the program runs on the page's only thread and
// lends it back to the browser (runtime::os::setSharedThreadYield) from its
// waits and, while it computes, every few milliseconds. In those gaps the
// browser delivers keys and draws its frames, in which the canvas gets what
// changed.
#include <emscripten.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/front_end_choice.h"
#include "platform/program_title.h"
#include "platform/web/web_keys.h"
#include "platform/web/web_screen.h"
#include "runtime/delay.h"
#include "runtime/keyboard.h"
#include "runtime/os_services.h"

// The page's side, in JavaScript.
// clang-format off
EM_JS(void, page_open, (const char* title), {
  document.title = UTF8ToString(title);
  Module.lissajous.open();
});
EM_JS(void, page_put_image, (const std::uint8_t* rgba, int width, int height, int first, int count), {
  Module.lissajous.putImage(HEAPU8, rgba, width, height, first, count);
});
EM_JS(void, page_request_frame, (), { Module.lissajous.requestFrame(); });
EM_JS(void, page_show_text, (const char* rows, int cursorRow, int textMode), {
  Module.lissajous.showText(UTF8ToString(rows), cursorRow, textMode !== 0);
});
// Gives the thread to the browser for up to `ms` milliseconds (0: only
// for what is waiting; negative: until woken); a key cuts a wait short.
EM_JS(void, page_wait, (double ms), {
  Asyncify.handleSleep(function(wakeUp) { Module.lissajous.wait(ms, wakeUp); });
});
EM_JS(void, page_wake, (), { Module.lissajous.wake(); });
EM_JS(void, page_bell, (), { Module.lissajous.bell(); });
EM_JS(void, page_toggle_full_screen, (), { Module.lissajous.toggleFullScreen(); });
EM_JS(void, page_show_end, (const char* text), { Module.lissajous.showEnd(UTF8ToString(text)); });
// clang-format on

namespace platform {

namespace {

using web::BrowserKey;
using web::BrowserKeyTranslator;

// How long the program computes before the browser gets the thread back.
// Short, so that a frame that falls due meanwhile is drawn soon; each gap
// costs little. (Waiting for every frame instead, after 12 ms of each
// 16.7, drew 30-40 % fewer segments at the same 60 frames a second.)
constexpr double computeSliceMs = 4;
// The calls of a computing program after which the clock is read again.
constexpr int callsPerClockReading = 2;
// The shortest gap between two wake-ups of a sleeping program (the
// browser's nested timers take 4 ms anyway): a shorter sleep is stretched,
// and the segments that fall due meanwhile are drawn together, well within
// the lag the drawing makes up and within the frame they show in.
constexpr double shortestSleepGapMs = 6;
// The longest a sleep goes without looking at the picture again.
constexpr double longestWaitMs = 250;

struct Page {
  web::WebScreen screen;
  BrowserKeyTranslator translator;
  std::vector<runtime::KeyCode> keys;
  double startMs = 0;
  double lastYieldMs = 0;
  bool framePending = false;
  std::uint32_t bells = 0;
  bool running = false;
  // Empty key tests while computing (one a segment while drawing at U),
  // counted as the runtime calls: every so many.
  double keyTests = 0;
  int callsToClock = 1;
};

Page page;

double nowMs() { return emscripten_get_now(); }
std::int64_t pageMs() { return static_cast<std::int64_t>(nowMs() - page.startMs); }

void pushKeys() {
  if (page.running)
    for (runtime::KeyCode key : page.keys) runtime::keyboard().pushKey(key);
  page.keys.clear();
}

// Puts what changed on the canvas.
void present() {
  page.framePending = false;
  if (!page.screen.update(pageMs())) return;
  page_put_image(page.screen.rgba(), page.screen.width(), page.screen.height(), page.screen.firstChangedRow(),
                 page.screen.changedRowCount());
  if (page.screen.textChanged())
    page_show_text(page.screen.rowsText().c_str(), page.screen.cursorRow(), page.screen.textMode() ? 1 : 0);
}

void ringBells() {
  std::uint32_t bells = runtime::os::bellCount();
  if (bells != page.bells) {
    page.bells = bells;
    page_bell();
  }
}

// Asks for a frame when the canvas would show something new.
void noteChanges() {
  if (!page.framePending && page.screen.changedSince(pageMs())) {
    page.framePending = true;
    page_request_frame();
  }
  ringBells();
}

// Waits in the browser for up to `ms` (negative: until woken); what arrived
// meanwhile (keys, repeats) is in the keyboard afterwards.
void waitInBrowser(double ms) {
  page_wait(ms);
  page.lastYieldMs = nowMs();
  page.translator.repeat(static_cast<std::uint32_t>(pageMs()), page.keys);
  pushKeys();
}

void yieldToBrowser(std::int64_t until) {
  if (until == runtime::os::yieldIfDue) {
    page.keyTests += runtime::os::emptyTestsPerYield;
    // The clock is a call into the browser: looked at every few calls only,
    // which at the drawing's rate is still every few dozen microseconds.
    if (--page.callsToClock > 0) return;
    page.callsToClock = callsPerClockReading;
    if (nowMs() - page.lastYieldMs < computeSliceMs) return;
    noteChanges();
    waitInBrowser(0);
    return;
  }
  double ms = -1;
  if (until != runtime::os::untilKeyArrives) {
    ms = static_cast<double>(until - runtime::os::steadyNanoseconds()) / 1e6;
    if (ms <= 0) return;
    // Never spun away: a timer may wake a few milliseconds late, which the
    // drawing's deadlines make up in the segments after.
    const double gap = shortestSleepGapMs - (nowMs() - page.lastYieldMs);
    if (ms < gap) ms = gap;
    if (ms > longestWaitMs) ms = longestWaitMs;
    noteChanges();
  } else {
    // The program waits for a key and changes nothing meanwhile: the canvas
    // gets the picture now, and the page sleeps until the next blink that
    // shows, or until a key (or a visibility change) wakes it.
    present();
    ringBells();
    if (page.screen.blinks()) ms = static_cast<double>(window::millisecondsToNextBlink(pageMs()));
  }
  std::int64_t repeatDue = page.translator.millisecondsToRepeat(static_cast<std::uint32_t>(pageMs()));
  if (repeatDue >= 0 && (ms < 0 || repeatDue < ms)) ms = static_cast<double>(repeatDue);
  waitInBrowser(ms);
}

BrowserKey browserKey(const char* code, const char* key, unsigned flags) {
  BrowserKey event;
  event.code = code ? code : "";
  event.key = key ? key : "";
  event.flags = flags;
  return event;
}

}  // namespace

// The best the page can do with a front-end choice: it has one way to show.
int runWithFrontEnd(const std::function<void()>& program, const FrontEndOptions&, const FrontEndInspector&) {
  runtime::os::detectStandardStreams();
  page.startMs = page.lastYieldMs = nowMs();
  page.bells = runtime::os::bellCount();
  page.running = true;
  page_open(programTitle);
  runtime::os::setSharedThreadYield(&yieldToBrowser);
  int status = runtime::runProgram(program);
  page.running = false;
  runtime::os::setSharedThreadYield(nullptr);
  present();
  ringBells();
  std::string message = runtime::os::exitMessage();
  page_show_end(message.c_str());
  return status;
}

}  // namespace platform

using platform::page;
using platform::web::BrowserKeyTranslator;

// Called by the page's event handlers, while the program waits.
extern "C" {

// 0: the browser may act on the key; 1: the program's; 2: full screen.
EMSCRIPTEN_KEEPALIVE int web_key_down(const char* code, const char* key, unsigned flags) {
  auto result = page.translator.keyDown(platform::browserKey(code, key, flags),
                                        static_cast<std::uint32_t>(platform::pageMs()), page.keys);
  if (!page.keys.empty()) {
    platform::pushKeys();
    page_wake();
  }
  switch (result) {
    case BrowserKeyTranslator::Result::Ignored: return 0;
    case BrowserKeyTranslator::Result::Used: return page.running ? 1 : 0;
    case BrowserKeyTranslator::Result::FullScreen: page_toggle_full_screen(); return 2;
  }
  return 0;
}

EMSCRIPTEN_KEEPALIVE void web_key_up(const char* code, const char* key, unsigned flags) {
  page.translator.keyUp(platform::browserKey(code, key, flags), page.keys);
  if (!page.keys.empty()) {
    platform::pushKeys();
    page_wake();
  }
}

// Text from the page's text field: a soft keyboard, an input method.
EMSCRIPTEN_KEEPALIVE void web_text(const char* utf8) {
  page.translator.text(utf8 ? utf8 : "", page.keys);
  if (!page.keys.empty()) {
    platform::pushKeys();
    page_wake();
  }
}

EMSCRIPTEN_KEEPALIVE void web_focus_lost() { page.translator.reset(); }

// For measurements: the key tests the program made while computing.
EMSCRIPTEN_KEEPALIVE double web_key_tests() { return page.keyTests; }

// The canvas's size in device pixels, for the text screen.
EMSCRIPTEN_KEEPALIVE void web_set_text_output_size(int width, int height) {
  page.screen.setTextOutputSize(width, height);
  if (page.running) platform::present();
}

// The browser's frame: the canvas gets what changed.
EMSCRIPTEN_KEEPALIVE void web_frame() { platform::present(); }

}  // extern "C"
