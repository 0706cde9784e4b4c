// How long a typed digit takes to reach the screen, from the key to its
// echo at the first question: in the terminal front end on a
// pseudo-terminal (until the digit comes back among the bytes the program
// writes) and in the window under a private Xvfb (until the window's
// pixels at the cursor change, seen through the X damage extension). The
// keys come at random moments, so that they fall anywhere in a frame; each
// is taken back with Backspace before the next. Then, in the terminal, the
// frames sent per second while drawing at U: waking for each change must
// not make more of them. Not a benchmark of the usual kind: it prints the
// median, the quartiles and the range of each.
//
//   echo_latency [--keys N] [--terminal-only | --window-only] [BINARY]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

#include "pty_program.h"
#include "xvfb_server.h"

#ifdef ECHO_LATENCY_WINDOW
#include "platform/picture/picture.h"

// Last: Xlib's macros (None, Bool, Status) would clash with names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

int keyCount = 30;
// Where the first answer is echoed: row 13, column 46 of the dialogue.
constexpr int echoRow = 12, echoColumn = 45;
constexpr auto echoTimeout = 2s;

double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void printFigures(const char* title, std::vector<double> samples, int wanted) {
  std::printf("\n%s\n", title);
  if (samples.empty()) {
    std::printf("  no echo seen\n");
    return;
  }
  std::sort(samples.begin(), samples.end());
  auto at = [&](double share) { return samples[static_cast<std::size_t>(share * (samples.size() - 1) + 0.5)]; };
  std::printf("  %zu of %d keys: median %.2f ms, quartiles %.2f-%.2f ms, range %.2f-%.2f ms\n", samples.size(), wanted,
              at(0.5), at(0.25), at(0.75), samples.front(), samples.back());
  std::fflush(stdout);
}

// Random pauses between keys, the same in every run.
class Pauses {
 public:
  Clock::duration next() {
    return std::chrono::microseconds(std::uniform_int_distribution<int>(20000, 70000)(random_));
  }

 private:
  std::mt19937 random_{20261226};
};

// --- the terminal front end on a pseudo-terminal ---

// The printable text among a terminal's bytes: escape sequences (CSI up to
// its final byte, OSC up to BEL or ST, two-byte ones) are left out, so the
// digits of a cursor move are not taken for the echo.
class TextFilter {
 public:
  // Whether `c` is shown as text.
  bool feed(unsigned char c) {
    switch (mode_) {
      case Mode::Text:
        if (c == 0x1B) {
          mode_ = Mode::Escape;
          return false;
        }
        return c >= 0x20;
      case Mode::Escape: mode_ = c == '[' ? Mode::Csi : c == ']' || c == 'P' ? Mode::String : Mode::Text; return false;
      case Mode::Csi:
        if (c >= 0x40 && c <= 0x7E) mode_ = Mode::Text;
        return false;
      case Mode::String:
        if (c == 0x07 || c == 0x1B) mode_ = Mode::Text;
        return false;
    }
    return false;
  }

 private:
  enum class Mode { Text, Escape, Csi, String };
  Mode mode_ = Mode::Text;
};

class PseudoTerminal {
 public:
  bool start(const std::string& binary) {
    pid_ = bench::startOnPseudoTerminal(binary, {"--terminal"}, winsize{25, 80, 0, 0}, master_);
    return pid_ >= 0;
  }
  void send(char c) { (void)!write(master_, &c, 1); }
  void send(std::string_view text) {
    for (char c : text) send(c);
  }
  // The frames written in `span`, per second: each comes in one
  // synchronized-output bracket.
  double framesPerSecond(Clock::duration span) {
    constexpr std::string_view open = "\x1b[?2026h";
    std::string tail;
    long frames = 0;
    auto end = Clock::now() + span;
    while (Clock::now() < end) {
      if (!readSome(end)) continue;
      std::string text = tail + chunk_;
      for (auto at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) ++frames;
      tail = text.substr(text.size() - std::min(text.size(), open.size() - 1));
    }
    return static_cast<double>(frames) / std::chrono::duration<double>(span).count();
  }
  // Reads until `wanted` shows as text; the time it came, if it did.
  std::optional<Clock::time_point> waitForText(const std::string& wanted, Clock::duration timeout) {
    auto deadline = Clock::now() + timeout;
    std::string seen;
    while (Clock::now() < deadline) {
      if (!readSome(deadline)) continue;
      auto when = Clock::now();
      for (char c : chunk_)
        if (filter_.feed(static_cast<unsigned char>(c))) seen += c;
      if (seen.find(wanted) != std::string::npos) return when;
    }
    return std::nullopt;
  }
  // Reads until the program has written nothing for `quiet`.
  void drain(Clock::duration quiet) {
    while (readSome(Clock::now() + quiet))
      for (char c : chunk_) filter_.feed(static_cast<unsigned char>(c));
  }
  void finish() {
    kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) == 0; ++i) {
      drain(10ms);
      std::this_thread::sleep_for(10ms);
    }
    if (waitpid(pid_, &status, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
    close(master_);
  }

 private:
  bool readSome(Clock::time_point deadline) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd ready{master_, POLLIN, 0};
    if (left <= 0 || poll(&ready, 1, static_cast<int>(left)) <= 0) return false;
    char buffer[65536];
    ssize_t got = read(master_, buffer, sizeof buffer);
    if (got <= 0) return false;
    chunk_.assign(buffer, static_cast<std::size_t>(got));
    return true;
  }

  pid_t pid_ = -1;
  int master_ = -1;
  std::string chunk_;
  TextFilter filter_;
};

struct TerminalFigures {
  std::vector<double> echoes;
  std::optional<double> framesPerSecond;
};

TerminalFigures measureTerminal(const std::string& binary) {
  TerminalFigures figures;
  std::vector<double>& samples = figures.echoes;
  PseudoTerminal terminal;
  if (!terminal.start(binary)) return figures;
  if (terminal.waitForText("Frequency Ratio", 10s)) {
    terminal.drain(300ms);
    Pauses pauses;
    for (int i = 0; i < keyCount; ++i) {
      std::this_thread::sleep_for(pauses.next());
      terminal.drain(0ms);
      const char digit = static_cast<char>('1' + i % 9);
      auto sent = Clock::now();
      terminal.send(digit);
      if (auto echoed = terminal.waitForText(std::string(1, digit), echoTimeout))
        samples.push_back(milliseconds(*echoed - sent));
      terminal.send('\x7f');  // Backspace
      terminal.drain(40ms);
    }
    // On to the drawing of 1.5 / 90 / 2 at U, which changes every frame
    // (single words: the blanks between two may come as a cursor move).
    bool drawing = false;
    terminal.send("1.5\r");
    if (terminal.waitForText("Initial", 5s)) terminal.send("90\r");
    if (terminal.waitForText("(A)utomatic", 5s)) terminal.send("s");
    if (terminal.waitForText("?", 5s)) terminal.send("2\r");  // "Period" stands from the line before
    if (terminal.waitForText("start", 5s)) terminal.send(" ");
    if (terminal.waitForText("Factor", 5s)) {
      terminal.send("u");
      drawing = true;
    }
    if (drawing && terminal.framesPerSecond(1s) > 0) figures.framesPerSecond = terminal.framesPerSecond(5s);
  }
  terminal.finish();
  return figures;
}

// --- the window under Xvfb ---

#ifdef ECHO_LATENCY_WINDOW

Window findWindow(Display* display, const char* title) {
  Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    XWindowAttributes attributes{};
    if (XFetchName(display, children[i], &name) && name) {
      if (std::strcmp(name, title) == 0 && XGetWindowAttributes(display, children[i], &attributes) &&
          attributes.map_state == IsViewable)
        found = children[i];
      XFree(name);
    }
  }
  if (children) XFree(children);
  return found;
}

// The upper part of the cell where the digit is echoed, in window pixels:
// the glyph shows there, the underline cursor's blinking does not.
struct Area {
  int x = 0, y = 0, width = 0, height = 0;
};
Area echoArea(Display* display, Window window) {
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, window, &attributes);
  platform::window::Rect picture = platform::window::fitFourByThree(attributes.width, attributes.height);
  auto x = [&](int textX) { return picture.x + textX * picture.width / 640; };
  auto y = [&](int textY) { return picture.y + textY * picture.height / 400; };
  Area area;
  area.x = x(echoColumn * 8);
  area.width = x(echoColumn * 8 + 8) - area.x;
  area.y = y(echoRow * 16);
  area.height = y(echoRow * 16 + 9) - area.y;
  return area;
}

std::vector<unsigned long> pixels(Display* display, Window window, const Area& area) {
  std::vector<unsigned long> values;
  XImage* image = XGetImage(display, window, area.x, area.y, static_cast<unsigned>(area.width),
                            static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
  if (!image) return values;
  for (int y = 0; y < area.height; ++y)
    for (int x = 0; x < area.width; ++x) values.push_back(XGetPixel(image, x, y));
  XDestroyImage(image);
  return values;
}

class WindowRun {
 public:
  ~WindowRun() {
    if (display_) XCloseDisplay(display_);
    if (program_ > 0) {
      kill(program_, SIGTERM);
      bench::awaitEnd(program_, 2s);
    }
    bench::stopXvfb(server_);
  }

  std::vector<double> measure(const std::string& binary) {
    std::vector<double> samples;
    server_ = bench::startXvfb();
    if (server_.display.empty()) {
      std::fputs("echo_latency: Xvfb did not start\n", stderr);
      return samples;
    }
    program_ = fork();
    if (program_ == 0) {
      setenv("DISPLAY", server_.display.c_str(), 1);
      unsetenv("WAYLAND_DISPLAY");
      int devnull = open("/dev/null", O_RDWR);
      dup2(devnull, STDIN_FILENO);
      dup2(devnull, STDOUT_FILENO);
      execl(binary.c_str(), binary.c_str(), "--window", static_cast<char*>(nullptr));
      _exit(127);
    }
    display_ = XOpenDisplay(server_.display.c_str());
    int damageEvent = 0, damageError = 0, opcode = 0, event = 0, error = 0;
    if (!display_ || !XDamageQueryExtension(display_, &damageEvent, &damageError) ||
        !XQueryExtension(display_, "XTEST", &opcode, &event, &error)) {
      std::fputs("echo_latency: Xvfb lacks the DAMAGE or XTEST extension\n", stderr);
      return samples;
    }
    Window window = 0;
    for (auto deadline = Clock::now() + 10s; !window && Clock::now() < deadline; std::this_thread::sleep_for(50ms))
      window = findWindow(display_, "Lissajous Figures");
    if (!window) {
      std::fputs("echo_latency: the window did not appear\n", stderr);
      return samples;
    }
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    std::this_thread::sleep_for(1500ms);  // the dialogue drawn up to the first question
    const Area area = echoArea(display_, window);
    Damage damage = XDamageCreate(display_, window, XDamageReportRawRectangles);
    XSync(display_, False);
    Pauses pauses;
    for (int i = 0; i < keyCount; ++i) {
      std::this_thread::sleep_for(pauses.next());
      waitForEcho(damageEvent, {}, nullptr);  // what came meanwhile
      const std::vector<unsigned long> before = pixels(display_, window, area);
      const KeySym digit = XK_1 + static_cast<KeySym>(i % 9);
      auto sent = Clock::now();
      tap(digit);
      if (auto echoed = waitForEcho(damageEvent, before, [&] { return pixels(display_, window, area); }))
        samples.push_back(milliseconds(*echoed - sent));
      tap(XK_BackSpace);
      waitForEcho(damageEvent, {}, nullptr, 60ms);
    }
    XDamageDestroy(display_, damage);
    return samples;
  }

 private:
  void tap(KeySym symbol) {
    KeyCode code = XKeysymToKeycode(display_, symbol);
    XTestFakeKeyEvent(display_, code, True, 0);
    XTestFakeKeyEvent(display_, code, False, 0);
    XFlush(display_);
  }

  // Takes the damage events until the area differs from `before` (the time
  // of the event that showed it), or, without a look, until none has come
  // for `quiet`.
  template <typename Look>
  std::optional<Clock::time_point> waitForEcho(int damageEvent, const std::vector<unsigned long>& before, Look look,
                                               Clock::duration quiet = 0ms) {
    const bool looking = !before.empty();
    auto deadline = Clock::now() + (looking ? Clock::duration(echoTimeout) : quiet);
    for (;;) {
      while (XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type != damageEvent + XDamageNotify) continue;
        auto when = Clock::now();
        XDamageSubtract(display_, reinterpret_cast<XDamageNotifyEvent*>(&event)->damage, None, None);
        if (!looking) {
          deadline = when + quiet;
          continue;
        }
        if constexpr (!std::is_same_v<Look, std::nullptr_t>)
          if (look() != before) return when;
      }
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return std::nullopt;
      pollfd ready{ConnectionNumber(display_), POLLIN, 0};
      poll(&ready, 1, static_cast<int>(left));
    }
  }

  bench::XvfbServer server_;
  pid_t program_ = -1;
  Display* display_ = nullptr;
};

#endif

}  // namespace

int main(int argc, char** argv) {
  bench::FrontEndsToMeasure run{LISSAJOUS_BINARY};
  if (!bench::parseFrontEndsToMeasure(
          argc, argv, "echo_latency", "--keys", [](const char* value) { keyCount = std::max(1, std::atoi(value)); },
          run))
    return 2;
  const std::string& binary = run.binary;
  const bool terminal = run.terminal, window = run.window;
  std::printf("Key to echo of %s, %d keys per front end\n", binary.c_str(), keyCount);
  if (terminal) {
    TerminalFigures figures = measureTerminal(binary);
    printFigures("Terminal front end (pseudo-terminal, 80x25):", figures.echoes, keyCount);
    if (figures.framesPerSecond)
      std::printf("  frames sent per second while drawing at U: %.1f\n", *figures.framesPerSecond);
    else
      std::printf("  the drawing at U was not reached\n");
  }
#ifdef ECHO_LATENCY_WINDOW
  if (window)
    printFigures("Window front end (Xvfb 1600x1000, no window manager):", WindowRun().measure(binary), keyCount);
#else
  if (window) std::fputs("echo_latency: built without the X test and damage libraries: no window\n", stderr);
#endif
  return 0;
}
