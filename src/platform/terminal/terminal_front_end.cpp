// The terminal front end: shows the display model full screen on the
// controlling terminal (/dev/tty, so redirected standard streams do not
// matter), turns its input into PC keys, and gives the terminal back on
// every way out, a crash included.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "graphics/display_adapter.h"
#include "platform/front_end.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/screen_render.h"
#include "platform/terminal/terminal_capabilities.h"
#include "runtime/machine.h"

namespace platform {

namespace {

using namespace std::chrono_literals;
using terminal::CellGrid;
using terminal::ColorDepth;
using terminal::KeyDecoder;
using terminal::TerminalSize;

// Alternate screen, no autowrap (the last cell must not scroll), cursor off.
constexpr std::string_view enterSequence = "\x1b[?1049h\x1b[?7l\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
// Everything above undone, and the cursor shape back to the terminal's own.
constexpr std::string_view leaveSequence = "\x1b[?2026l\x1b[0m\x1b[0 q\x1b[?25h\x1b[?7h\x1b[?1049l";

constexpr auto frameInterval = 16ms;
constexpr auto endWait = 1000ms;

// Shared with the signal handlers, so plain data only.
volatile sig_atomic_t ttyDescriptor = -1;
volatile sig_atomic_t terminalTaken = 0;
termios savedModes{};
int wakePipe[2] = {-1, -1};

// Only write(2) and tcsetattr(3): both are safe in a signal handler.
void writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

void giveTerminalBack() {
  int fd = ttyDescriptor;
  if (fd < 0 || !terminalTaken) return;
  writeAll(fd, leaveSequence.data(), leaveSequence.size());
  tcsetattr(fd, TCSANOW, &savedModes);
  terminalTaken = 0;
}

void onCrash(int number) {
  giveTerminalBack();
  std::signal(number, SIG_DFL);
  std::raise(number);
}

// Everything else is handled on the front end's own loop.
void onSignal(int number) {
  int savedErrno = errno;
  unsigned char byte = static_cast<unsigned char>(number);
  if (wakePipe[1] >= 0) (void)::write(wakePipe[1], &byte, 1);
  errno = savedErrno;
}

// Faults of the process itself: the terminal is given back in the handler.
constexpr int crashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};
// Every other signal whose default action ends the process: the run ends
// on the front end's loop, then the process ends by the same signal.
constexpr int endingSignals[] = {SIGTERM, SIGHUP,  SIGINT,    SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE,  SIGALRM,
                                 SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT};
// Job control and resizing, also on the loop.
constexpr int jobSignals[] = {SIGWINCH, SIGTSTP, SIGCONT};

bool endsTheProcess(int number) {
  if (number >= SIGRTMIN && number <= SIGRTMAX) return true;
  return std::find(std::begin(endingSignals), std::end(endingSignals), number) != std::end(endingSignals);
}

// Dies of the signal as if it had never been caught (a core for SIGQUIT,
// and a parent sees which signal it was).
[[noreturn]] void endBy(int number) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(number, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, number);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  std::raise(number);
  std::_Exit(128 + number);  // not reached
}

// Stops the process as an unhandled SIGTSTP would, so the shell reports it
// as a stopped job; returns once continued (at once in an orphaned process
// group, which nobody could continue).
void stopAsJob() {
  struct sigaction action {}, handler {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTSTP, &action, &handler);
  std::raise(SIGTSTP);
  sigaction(SIGTSTP, &handler, nullptr);
}

class TerminalFrontEnd final : public FrontEnd {
 public:
  TerminalFrontEnd(int fd, const char* term, ColorDepth depth, terminal::CharacterSet charset)
      : fd_(fd),
        charset_(std::move(charset)),
        decoder_(term, charset_),
        depth_(depth),
        snapshot_(std::make_unique<graphics::DisplaySnapshot>()) {}
  // Ended by a signal: the process ends by it here, once the terminal is
  // back and the program's last words are on standard error.
  ~TerminalFrontEnd() override {
    shutDown();
    if (endedBy_) endBy(endedBy_);
  }

  bool start();
  void run(const std::atomic<bool>& programDone) override;
  void shutDown() override;
  int signalStatus() const override { return signalStatus_; }

 private:
  bool takeTerminal();
  void releaseTerminal() { giveTerminalBack(); }
  TerminalSize querySize() const;
  void draw();
  void soundBells();
  // false when the terminal has gone
  bool readInput();
  void pushKeys(const std::vector<runtime::KeyCode>& keys);
  // true when the front end must stop
  bool handleSignals(const std::atomic<bool>& programDone);
  void endBySignal(int number, const std::atomic<bool>& programDone);

  int fd_;
  terminal::CharacterSet charset_;  // before decoder_, which reads with it
  KeyDecoder decoder_;
  ColorDepth depth_;
  std::unique_ptr<graphics::DisplaySnapshot> snapshot_;
  std::optional<CellGrid> shown_;
  std::uint32_t shownVersion_ = 0;
  std::uint32_t bells_ = 0;
  TerminalSize size_;
  std::chrono::steady_clock::time_point lastByte_{};
  bool closed_ = false;
  int signalStatus_ = 0;
  int endedBy_ = 0;
  struct Installed {
    int number;
    struct sigaction previous;
  };
  std::vector<Installed> installed_;
};

bool TerminalFrontEnd::takeTerminal() {
  termios raw = savedModes;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  // The suspend key stops the program as in any terminal program. Ctrl+C
  // and Ctrl+\ are keys of the program while it reads the keyboard; with
  // its input redirected it reads none, and they end the run as signals.
  raw.c_lflag |= ISIG;
  if (runtime::os::standardInputIsConsole()) {
    raw.c_cc[VINTR] = _POSIX_VDISABLE;
    raw.c_cc[VQUIT] = _POSIX_VDISABLE;
  }
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(fd_, TCSADRAIN, &raw) != 0) return false;
  terminalTaken = 1;
  writeAll(fd_, enterSequence.data(), enterSequence.size());
  shown_.reset();
  return true;
}

bool TerminalFrontEnd::start() {
  if (tcgetattr(fd_, &savedModes) != 0) return false;
  if (pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) != 0) return false;
  ttyDescriptor = fd_;
  auto install = [&](int number, void (*handler)(int), bool keepIgnored) {
    struct sigaction action {}, previous {};
    sigaction(number, nullptr, &previous);
    // Ignored by whoever started us (nohup, a background job): stays so.
    if (keepIgnored && previous.sa_handler == SIG_IGN) return;
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = handler == onSignal ? SA_RESTART : 0;
    sigaction(number, &action, nullptr);
    installed_.push_back({number, previous});
  };
  for (int number : crashSignals) install(number, onCrash, false);
  for (int number : endingSignals) install(number, onSignal, true);
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) install(number, onSignal, true);
  for (int number : jobSignals) install(number, onSignal, false);
  bells_ = runtime::os::bellCount();
  size_ = querySize();
  return takeTerminal();
}

TerminalSize TerminalFrontEnd::querySize() const {
  winsize size{};
  if (ioctl(fd_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return TerminalSize{};
  return TerminalSize{size.ws_col, size.ws_row};
}

void TerminalFrontEnd::draw() {
  graphics::display().snapshot(*snapshot_);
  CellGrid grid = terminal::renderDisplay(*snapshot_, size_, depth_, charset_);
  std::string bytes = terminal::encodeFrame(shown_ ? &*shown_ : nullptr, grid, charset_);
  writeAll(fd_, bytes.data(), bytes.size());
  shown_ = std::move(grid);
  shownVersion_ = snapshot_->version;
}

void TerminalFrontEnd::soundBells() {
  std::uint32_t count = runtime::os::bellCount();
  if (count == bells_) return;
  // A burst of refused keys need not ring for ever.
  std::uint32_t rings = std::min<std::uint32_t>(count - bells_, 4);
  bells_ = count;
  std::string bel(rings, '\a');
  writeAll(fd_, bel.data(), bel.size());
}

void TerminalFrontEnd::pushKeys(const std::vector<runtime::KeyCode>& keys) {
  for (runtime::KeyCode key : keys) runtime::keyboard().pushKey(key);
}

bool TerminalFrontEnd::readInput() {
  char buffer[1024];
  ssize_t got = ::read(fd_, buffer, sizeof buffer);
  if (got > 0) {
    lastByte_ = std::chrono::steady_clock::now();
    pushKeys(decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(got))));
    return true;
  }
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  return false;
}

void TerminalFrontEnd::endBySignal(int number, const std::atomic<bool>& programDone) {
  signalStatus_ = 128 + number;
  endedBy_ = number;
  // The program ends at its next key test, as with the E key.
  runtime::os::requestProgramEnd();
  auto deadline = std::chrono::steady_clock::now() + endWait;
  while (!programDone.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  releaseTerminal();
}

bool TerminalFrontEnd::handleSignals(const std::atomic<bool>& programDone) {
  unsigned char numbers[32];
  ssize_t got = ::read(wakePipe[0], numbers, sizeof numbers);
  for (ssize_t i = 0; i < got; ++i) {
    int number = numbers[i];
    switch (number) {
      case SIGWINCH:
        size_ = querySize();
        shown_.reset();
        break;
      case SIGTSTP:
        // The suspend key, or a stop from outside: the shell gets a usable
        // terminal, and the whole screen comes back on continuing.
        releaseTerminal();
        stopAsJob();
        size_ = querySize();
        takeTerminal();
        break;
      case SIGCONT:
        // Continued after a stop that was not ours (SIGSTOP).
        if (!terminalTaken) takeTerminal();
        size_ = querySize();
        shown_.reset();
        break;
      default:
        if (!endsTheProcess(number)) break;
        endBySignal(number, programDone);
        return true;
    }
  }
  return false;
}

void TerminalFrontEnd::run(const std::atomic<bool>& programDone) {
  auto lastFrame = std::chrono::steady_clock::now() - frameInterval;
  while (!programDone.load(std::memory_order_acquire)) {
    auto now = std::chrono::steady_clock::now();
    if (now - lastFrame >= frameInterval && (!shown_ || graphics::display().version() != shownVersion_)) {
      draw();
      lastFrame = now;
    }
    soundBells();

    int timeout = static_cast<int>(frameInterval.count());
    if (decoder_.hasPending()) timeout = std::min(timeout, decoder_.waitMilliseconds());
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
    int ready = poll(fds, 2, timeout);
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0 && (fds[1].revents & POLLIN) && handleSignals(programDone)) return;
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) {
      if (!readInput()) {
        endBySignal(SIGHUP, programDone);
        return;
      }
    }
    // A lone Esc is a key once nothing has followed it for a while.
    if (decoder_.hasPending() &&
        std::chrono::steady_clock::now() - lastByte_ >= std::chrono::milliseconds(decoder_.waitMilliseconds()))
      pushKeys(decoder_.flushPending());
  }
}

void TerminalFrontEnd::shutDown() {
  if (closed_) return;
  closed_ = true;
  releaseTerminal();
  for (const Installed& handler : installed_) sigaction(handler.number, &handler.previous, nullptr);
  installed_.clear();
  // A signal that came after the loop had stopped still ends the process.
  unsigned char numbers[32];
  ssize_t got = wakePipe[0] >= 0 ? ::read(wakePipe[0], numbers, sizeof numbers) : 0;
  for (ssize_t i = 0; i < got && !endedBy_; ++i)
    if (endsTheProcess(numbers[i])) endedBy_ = numbers[i];
  if (endedBy_) signalStatus_ = 128 + endedBy_;
  ttyDescriptor = -1;
  ::close(fd_);
  for (int& end : wakePipe) {
    if (end >= 0) ::close(end);
    end = -1;
  }
}

}  // namespace

std::unique_ptr<FrontEnd> openTerminalFrontEnd(std::string* whyNot) {
  const char* term = std::getenv("TERM");
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  if (!isatty(fd)) {
    ::close(fd);
    return nullptr;
  }
  // A terminal without cursor addressing cannot hold the screen.
  if (!terminal::canAddressCursor(term)) {
    ::close(fd);
    if (whyNot) *whyNot = std::string("this terminal (TERM=") + term + ") cannot show a full screen";
    return nullptr;
  }
  auto frontEnd = std::make_unique<TerminalFrontEnd>(
      fd, term, terminal::detectColorDepth(term, std::getenv("COLORTERM")), terminal::CharacterSet::fromLocale());
  if (!frontEnd->start()) {
    frontEnd->shutDown();
    if (whyNot) *whyNot = "the terminal could not be set up";
    return nullptr;
  }
  return frontEnd;
}

}  // namespace platform
