// The terminal front end: shows the display model full screen on the
// controlling terminal (/dev/tty, so redirected standard streams do not
// matter), turns its input into PC keys, and gives the terminal back on
// every way out, a crash included.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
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
#include "platform/end_signals.h"
#include "platform/front_end_choice.h"
#include "platform/terminal/pixel_picture.h"
#include "platform/terminal/screen_render.h"
#include "platform/terminal/terminal_capabilities.h"
#include "platform/terminal/terminal_input.h"
#include "runtime/keyboard.h"
#include "runtime/os_services.h"

namespace platform {

namespace {

using namespace std::chrono_literals;
using terminal::CellGrid;
using terminal::ColorDepth;
using terminal::GraphicsKind;
using terminal::InputReader;
using terminal::TerminalSize;

// Alternate screen, no autowrap (the last cell must not scroll), cursor off.
constexpr std::string_view enterSequence = "\x1b[?1049h\x1b[?7l\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
// Everything above undone, and the cursor shape back to the terminal's own.
constexpr std::string_view leaveSequence = "\x1b[?2026l\x1b[0m\x1b[0 q\x1b[?25h\x1b[?7h\x1b[?1049l";

constexpr auto frameInterval = std::chrono::microseconds(16667);  // 60 a second
// Images are large: at most about 30 a second.
constexpr auto imageInterval = 33ms;
constexpr auto endWait = 1000ms;
// How long the terminal's answers to the queries at start are awaited.
constexpr auto answerWait = 100ms;
// A cell size to go by where the terminal tells none and images were asked for.
constexpr terminal::CellSize assumedCell{8, 16};

// Shared with the signal handlers, so plain data only.
volatile sig_atomic_t ttyDescriptor = -1;
volatile sig_atomic_t terminalTaken = 0;
// Set once images may be on the screen: 1 sixel, 2 kitty.
volatile sig_atomic_t imageProtocol = 0;
termios savedModes{};
int wakePipe[2] = {-1, -1};
// Counts the pictures the program has handed over since the loop last looked.
std::atomic<int> changeEvent{-1};

// On the program thread, at most about once a frame: wakes the loop.
void onDisplayChange() {
  int fd = changeEvent.load(std::memory_order_acquire);
  std::uint64_t one = 1;
  // A full counter already wakes the loop: a failed write loses nothing.
  if (fd >= 0 && ::write(fd, &one, sizeof one) < 0) return;
}
// While the terminal is ours, what goes to standard error on it (a fatal
// report: std::terminate's, an abort's, a sanitizer's) would be written on
// the alternate screen and vanish with it: it is held in a pipe, and
// written out once the terminal is given back.
volatile sig_atomic_t heldStandardError = -1;   // the pipe's read end
volatile sig_atomic_t savedStandardError = -1;  // standard error as it was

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

void holdStandardError() {
  // Only where standard error is the terminal we hold, the controlling one
  // (opened as /dev/tty or as its own device): tcgetsid fails on any other.
  if (savedStandardError >= 0 || !isatty(STDERR_FILENO) || tcgetsid(STDERR_FILENO) != getsid(0)) return;
  // Not blocking: a writer that fills the pipe loses the rest, not its thread.
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
  int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (saved < 0 || dup2(ends[1], STDERR_FILENO) < 0) {
    if (saved >= 0) ::close(saved);
    ::close(ends[0]);
    ::close(ends[1]);
    return;
  }
  ::close(ends[1]);
  heldStandardError = ends[0];
  savedStandardError = saved;
}

// Only dup2(2), read(2), write(2) and close(2): safe in a signal handler.
void releaseStandardError() {
  const int saved = savedStandardError, held = heldStandardError;
  if (saved < 0) return;
  savedStandardError = -1;
  heldStandardError = -1;
  dup2(saved, STDERR_FILENO);
  ::close(saved);
  char buffer[4096];
  for (;;) {
    ssize_t got = ::read(held, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    writeAll(STDERR_FILENO, buffer, static_cast<std::size_t>(got));
  }
  ::close(held);
}

void giveTerminalBack() {
  int fd = ttyDescriptor;
  if (fd < 0 || !terminalTaken) return;
  if (imageProtocol) {
    // Ends an image cut off on its way, then leaves none behind.
    constexpr std::string_view endString = "\x1b\\";
    writeAll(fd, endString.data(), endString.size());
    if (imageProtocol == 2) writeAll(fd, terminal::kittyDeleteAll, std::strlen(terminal::kittyDeleteAll));
    constexpr std::string_view clear = "\x1b[0m\x1b[2J";
    writeAll(fd, clear.data(), clear.size());
  }
  writeAll(fd, leaveSequence.data(), leaveSequence.size());
  tcsetattr(fd, TCSANOW, &savedModes);
  terminalTaken = 0;
  releaseStandardError();
}

// A sanitizer's report ends the process without a signal, after a call to
// the death callback of the runtime that made it: the terminal is given
// back there. gcc's sanitizers are shared libraries, each with a callback
// of its own; clang's are linked into the program.
void giveTerminalBackOnSanitizerDeath() {
  using Setter = void (*)(void (*)());
  for (const char* library : {static_cast<const char*>(nullptr), "libasan.so.8", "libubsan.so.1", "libtsan.so.2"}) {
    void* handle = library ? dlopen(library, RTLD_LAZY | RTLD_NOLOAD) : RTLD_DEFAULT;
    if (!handle) continue;
    if (auto set = reinterpret_cast<Setter>(dlsym(handle, "__sanitizer_set_death_callback"))) set(giveTerminalBack);
    if (library) dlclose(handle);
  }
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
  if (wakePipe[1] >= 0) {
    // A full pipe holds wake-ups already: a failed write loses nothing.
    [[maybe_unused]] ssize_t written = ::write(wakePipe[1], &byte, 1);
  }
  errno = savedErrno;
}

// Faults of the process itself: the terminal is given back in the handler.
constexpr int crashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};
// Job control and resizing, also on the loop.
constexpr int jobSignals[] = {SIGWINCH, SIGTSTP, SIGCONT};

// Stops the process as an unhandled SIGTSTP would, so the shell reports it
// as a stopped job; returns once continued (at once in an orphaned process
// group, which nobody could continue).
void stopAsJob() {
  struct sigaction action {
  }, handler{};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTSTP, &action, &handler);
  std::raise(SIGTSTP);
  sigaction(SIGTSTP, &handler, nullptr);
}

GraphicsKind kindAskedFor(TerminalGraphics graphics) {
  switch (graphics) {
    case TerminalGraphics::Sixel: return GraphicsKind::Sixel;
    case TerminalGraphics::Kitty: return GraphicsKind::Kitty;
    case TerminalGraphics::Braille:
    case TerminalGraphics::Blocks: break;
  }
  return GraphicsKind::Cells;
}

class TerminalFrontEnd final : public FrontEnd {
 public:
  TerminalFrontEnd(int fd, int outputFd, const char* term, ColorDepth depth, terminal::CharacterSet charset,
                   std::optional<TerminalGraphics> graphics)
      : fd_(fd),
        outputFd_(outputFd),
        charset_(std::move(charset)),
        reader_(term, charset_),
        depth_(depth),
        override_(graphics),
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
  void releaseTerminal() {
    // The rest of a frame on its way is dropped: the terminal is left.
    output_.clear();
    giveTerminalBack();
  }
  TerminalSize querySize();
  void chooseCellSize();
  void askTerminal();
  void takeAnswers();
  bool drawDue(std::chrono::steady_clock::time_point now) const;
  void draw(std::chrono::steady_clock::time_point now);
  void send(std::string_view bytes);
  void flushOutput();
  void soundBells();
  // false when the terminal has gone
  bool readInput();
  void pushKeys(const std::vector<runtime::KeyCode>& keys);
  // true when the front end must stop
  bool handleSignals(const std::atomic<bool>& programDone);
  void endBySignal(int number, const std::atomic<bool>& programDone);

  int fd_;
  int outputFd_;                    // the same terminal, not blocking: -1 when fd_ is used
  std::string output_;              // bytes still to go to the terminal
  terminal::CharacterSet charset_;  // before reader_, which reads with it
  InputReader reader_;
  ColorDepth depth_;
  std::optional<TerminalGraphics> override_;  // the picture asked for by name
  GraphicsKind graphics_ = GraphicsKind::Cells;
  terminal::CellSize cell_;        // the one drawn with
  terminal::CellSize windowCell_;  // from the window's size in pixels
  bool answersTaken_ = false;      // all the terminal will answer is in
  // Where images are shown: the image sent, and whether a newer one waits
  // for its turn.
  std::optional<terminal::ImageSender> images_;
  bool imagePending_ = false;
  std::chrono::steady_clock::time_point lastImage_{};
  std::unique_ptr<graphics::DisplaySnapshot> snapshot_;
  terminal::CellScreen screen_;
  std::uint32_t shownVersion_ = 0;
  std::uint32_t bells_ = 0;
  TerminalSize size_;
  std::chrono::steady_clock::time_point lastByte_{};
  bool closed_ = false;
  int signalStatus_ = 0;
  int endedBy_ = 0;
  SignalHandlers handlers_;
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
  holdStandardError();
  screen_.reset();
  return true;
}

bool TerminalFrontEnd::start() {
  if (tcgetattr(fd_, &savedModes) != 0) return false;
  if (pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) != 0) return false;
  int event = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (event < 0) return false;
  changeEvent.store(event, std::memory_order_release);
  graphics::display().setChangeListener(onDisplayChange);
  ttyDescriptor = fd_;
  for (int number : crashSignals) handlers_.install(number, onCrash, false, 0);
  giveTerminalBackOnSanitizerDeath();
  // Every other signal whose default action ends the process: the run ends
  // on the loop, then the process ends by the same signal.
  handlers_.installEnding(onSignal);
  for (int number : jobSignals) handlers_.install(number, onSignal, false, SA_RESTART);
  bells_ = runtime::os::bellCount();
  size_ = querySize();
  if (!takeTerminal()) return false;
  askTerminal();
  return true;
}

void TerminalFrontEnd::askTerminal() {
  std::string_view query = terminal::capabilityQuery();
  writeAll(fd_, query.data(), query.size());
  // Keys typed meanwhile go to the keyboard as at any other time.
  auto deadline = std::chrono::steady_clock::now() + answerWait;
  while (!reader_.answers().deviceAttributes) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd input{fd_, POLLIN, 0};
    int ready = poll(&input, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0 && !readInput()) break;
  }
  if (!answersTaken_) takeAnswers();
}

// What the terminal answered decides the picture: at the end of the wait,
// or later, when a terminal busy starting up answers after it; a picture in
// cells then becomes one in pixels from the next frame on.
void TerminalFrontEnd::takeAnswers() {
  const terminal::TerminalAnswers& answers = reader_.answers();
  answersTaken_ = answers.deviceAttributes || override_.has_value();
  const GraphicsKind kind = override_ ? kindAskedFor(*override_) : terminal::chooseGraphics(answers);
  const bool changed = kind != graphics_;
  graphics_ = kind;
  chooseCellSize();
  if (!changed) return;
  const bool kitty = graphics_ == GraphicsKind::Kitty;
  images_.emplace(kitty ? terminal::ImageProtocol::Kitty : terminal::ImageProtocol::Sixel);
  imageProtocol = kitty ? 2 : 1;
  screen_.reset();
}

TerminalSize TerminalFrontEnd::querySize() {
  winsize size{};
  const bool known = ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0;
  // A size without pixels forgets the cell size of the one before.
  windowCell_ =
      known ? terminal::windowCellSize(size.ws_col, size.ws_row, size.ws_xpixel, size.ws_ypixel) : terminal::CellSize{};
  chooseCellSize();
  if (!known) return TerminalSize{};
  return terminal::boundedTerminalSize(TerminalSize{size.ws_col, size.ws_row});
}

void TerminalFrontEnd::chooseCellSize() {
  const terminal::TerminalAnswers& answers = reader_.answers();
  cell_ = terminal::chooseCellSize(windowCell_, {answers.cellWidth, answers.cellHeight},
                                   graphics_ != GraphicsKind::Cells, assumedCell);
}

bool TerminalFrontEnd::drawDue(std::chrono::steady_clock::time_point now) const {
  if (!output_.empty()) return false;  // the terminal has not taken the last frame yet
  if (!screen_.shown() || graphics::display().versionSince(shownVersion_) != shownVersion_) return true;
  return imagePending_ && now - lastImage_ >= imageInterval;
}

void TerminalFrontEnd::draw(std::chrono::steady_clock::time_point now) {
  graphics::display().snapshot(*snapshot_);
  terminal::ImageLayout layout;
  if (graphics_ != GraphicsKind::Cells && snapshot_->biosMode == graphics::biosGraphics256) {
    const terminal::TerminalAnswers& answers = reader_.answers();
    const auto protocol =
        graphics_ == GraphicsKind::Kitty ? terminal::ImageProtocol::Kitty : terminal::ImageProtocol::Sixel;
    layout =
        terminal::imageLayout(size_, cell_.width, cell_.height,
                              terminal::imageLimit(protocol, answers.graphicsLimitWidth, answers.graphicsLimitHeight));
  }
  // An image leaves the screen with everything else on it.
  if (images_ && images_->onScreen() && (!layout.fits || layout != images_->layout())) screen_.reset();
  const bool whole = !screen_.shown();
  std::string bytes =
      layout.fits ? screen_.show(terminal::renderImageScreen(*snapshot_, size_, layout, depth_, charset_), charset_)
                  : screen_.frame(*snapshot_, size_, depth_, charset_, override_ == TerminalGraphics::Blocks);
  if (whole && graphics_ == GraphicsKind::Kitty) bytes.insert(0, terminal::kittyDeleteAll);
  if (whole && images_) images_->forget();
  shownVersion_ = snapshot_->version;
  imagePending_ = false;

  if (layout.fits) {
    if (images_->changed(*snapshot_, layout)) {
      if (images_->onScreen() && now - lastImage_ < imageInterval) {
        imagePending_ = true;
      } else {
        bytes += images_->update(*snapshot_, layout, cell_.height);
        lastImage_ = now;
      }
    }
  }
  send(bytes);
}

void TerminalFrontEnd::send(std::string_view bytes) {
  if (outputFd_ < 0) {
    writeAll(fd_, bytes.data(), bytes.size());
    return;
  }
  output_.append(bytes);
  flushOutput();
}

// As much as the terminal takes now; the loop waits for it to take more.
void TerminalFrontEnd::flushOutput() {
  while (!output_.empty()) {
    ssize_t written = ::write(outputFd_, output_.data(), output_.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN) output_.clear();
      return;
    }
    output_.erase(0, static_cast<std::size_t>(written));
  }
}

void TerminalFrontEnd::soundBells() {
  std::uint32_t count = runtime::os::bellCount();
  if (count == bells_) return;
  // A burst of refused keys need not ring for ever.
  std::uint32_t rings = std::min<std::uint32_t>(count - bells_, 4);
  bells_ = count;
  std::string bel(rings, '\a');
  send(bel);
}

void TerminalFrontEnd::pushKeys(const std::vector<runtime::KeyCode>& keys) {
  for (runtime::KeyCode key : keys) runtime::keyboard().pushKey(key);
}

bool TerminalFrontEnd::readInput() {
  char buffer[1024];
  ssize_t got = ::read(fd_, buffer, sizeof buffer);
  if (got > 0) {
    lastByte_ = std::chrono::steady_clock::now();
    pushKeys(reader_.feed(std::string_view(buffer, static_cast<std::size_t>(got))));
    if (!answersTaken_ && reader_.answers().deviceAttributes) takeAnswers();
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
        screen_.reset();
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
        screen_.reset();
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
    // Also asks for the next picture when none waits: the program hands it
    // over, and wakes us, at its next change.
    if (now - lastFrame >= frameInterval && drawDue(now)) {
      draw(now);
      // On the frame's beat, so that waking late for it does not slow the
      // rate; after a pause the beat starts again.
      lastFrame = now - lastFrame < 2 * frameInterval ? lastFrame + frameInterval : now;
    }
    soundBells();

    // Until the next frame may be drawn; from then on until the program
    // hands over a picture (a key or a signal also wakes us), looking now
    // and then. A picture that comes within a frame of the last waits for
    // the rest of that frame, so that a drawing shows at the frame rate.
    const auto untilFrame = lastFrame + frameInterval - std::chrono::steady_clock::now();
    const std::chrono::steady_clock::duration wait = untilFrame > 0ns ? untilFrame : frameInterval;
    int timeout = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count());
    if (reader_.hasPending()) timeout = std::min(timeout, reader_.waitMilliseconds());
    const int event = changeEvent.load(std::memory_order_relaxed);
    pollfd fds[4] = {{fd_, POLLIN, 0}, {wakePipe[0], POLLIN, 0}, {event, POLLIN, 0}, {outputFd_, POLLOUT, 0}};
    int ready = poll(fds, output_.empty() || outputFd_ < 0 ? 3 : 4, timeout);
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0 && (fds[2].revents & POLLIN)) {
      std::uint64_t count = 0;
      // Nothing to read means another read took the count: still a change.
      if (::read(event, &count, sizeof count) < 0) count = 0;
    }
    if (ready > 0 && !output_.empty() && (fds[3].revents & POLLOUT)) flushOutput();
    if (ready > 0 && (fds[1].revents & POLLIN) && handleSignals(programDone)) return;
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) {
      if (!readInput()) {
        endBySignal(SIGHUP, programDone);
        return;
      }
    }
    // A lone Esc is a key once nothing has followed it for a while.
    if (reader_.hasPending() &&
        std::chrono::steady_clock::now() - lastByte_ >= std::chrono::milliseconds(reader_.waitMilliseconds()))
      pushKeys(reader_.flushPending());
  }
}

void TerminalFrontEnd::shutDown() {
  if (closed_) return;
  closed_ = true;
  releaseTerminal();
  handlers_.restore();
  // A signal that came after the loop had stopped still ends the process.
  unsigned char numbers[32];
  ssize_t got = wakePipe[0] >= 0 ? ::read(wakePipe[0], numbers, sizeof numbers) : 0;
  for (ssize_t i = 0; i < got && !endedBy_; ++i)
    if (endsTheProcess(numbers[i])) endedBy_ = numbers[i];
  if (endedBy_) signalStatus_ = 128 + endedBy_;
  ttyDescriptor = -1;
  imageProtocol = 0;
  // The program thread has ended: nobody writes to the event any more.
  graphics::display().setChangeListener(nullptr);
  if (int event = changeEvent.exchange(-1); event >= 0) ::close(event);
  ::close(fd_);
  if (outputFd_ >= 0) ::close(outputFd_);
  for (int& end : wakePipe) {
    if (end >= 0) ::close(end);
    end = -1;
  }
}

}  // namespace

std::unique_ptr<FrontEnd> openTerminalFrontEnd(std::optional<TerminalGraphics> graphics, std::string* whyNot) {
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
  // Frames go out without blocking, so that keys and signals are handled
  // while a slow terminal takes a large image.
  int outputFd = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  auto frontEnd =
      std::make_unique<TerminalFrontEnd>(fd, outputFd, term, terminal::detectColorDepth(term, std::getenv("COLORTERM")),
                                         terminal::CharacterSet::fromLocale(), graphics);
  if (!frontEnd->start()) {
    frontEnd->shutDown();
    if (whyNot) *whyNot = "the terminal could not be set up";
    return nullptr;
  }
  return frontEnd;
}

}  // namespace platform
