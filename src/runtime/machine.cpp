/*
 * Keeps the keyboard's ring buffer, the bell, console output, standard input, the time of day and
 * the end of the run. Keys are pushed under the mutex and taken under it, while the count is also
 * read without it for cheap tests. An end request is only a flag, which the key and input waits
 * look at between short sleeps. exitProcess leaves by an exception that runProgram turns into the
 * exit status.
 */
#include "machine.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>

#include "program_end.h"

namespace runtime {

KeyboardService theKeyboard;

bool KeyboardService::noteEmpty() {
  os::honourEndRequest();
  // Called with the mutex free, so the handler may push a key itself; the count is read again
  // afterwards to see it.
  if (idle_) idle_();
  return count_.load(std::memory_order_acquire) > 0;
}

std::optional<KeyCode> KeyboardService::peekKey() {
  if (!hasKey()) return std::nullopt;
  std::lock_guard lock(mutex_);
  // hasKey looked without the lock, so the count is tested again before the slot is read.
  if (count_.load(std::memory_order_relaxed) == 0) return std::nullopt;
  return keys_[head_];
}

KeyCode KeyboardService::readKey() {
  for (;;) {
    // The front end has gone (window closed, terminal hung up) while the
    // clean-up waits for its key: nobody can press one any more.
    if (os::programEndRequested() && runIsEnding()) return KeyCode{13, 28};
    if (count_.load(std::memory_order_acquire) == 0 && !noteEmpty()) {
      std::unique_lock lock(mutex_);
      // Wake now and then so that an end request is seen while waiting.
      arrived_.wait_for(lock, std::chrono::milliseconds(50),
                        [this] { return count_.load(std::memory_order_relaxed) > 0; });
      // A time-out goes round again, which tests the end request and runs the idle handler about
      // every 50 ms.
      if (count_.load(std::memory_order_relaxed) == 0) continue;
    }
    std::lock_guard lock(mutex_);
    int count = count_.load(std::memory_order_relaxed);
    if (count == 0) continue;
    KeyCode key = keys_[head_];
    head_ = (head_ + 1) % capacity;
    count_.store(count - 1, std::memory_order_release);
    return key;
  }
}

void KeyboardService::flush() {
  std::lock_guard lock(mutex_);
  head_ = 0;
  count_.store(0, std::memory_order_release);
}

bool KeyboardService::pushKey(KeyCode key) {
  {
    std::lock_guard lock(mutex_);
    int count = count_.load(std::memory_order_relaxed);
    if (count == capacity) {
      // As the old keyboard did: a full buffer drops the key with a beep.
      os::bell();
      return false;
    }
    // The ring wraps: with 15 places, head 13 and 4 keys waiting, the new key goes to (13 + 4) %
    // 15 = 2.
    keys_[(head_ + count) % capacity] = key;
    count_.store(count + 1, std::memory_order_release);
  }
  arrived_.notify_one();
  return true;
}

void KeyboardService::setIdleHandler(std::function<void()> handler) { idle_ = std::move(handler); }

void KeyboardService::reset() {
  flush();
  idle_ = nullptr;
}

namespace os {
namespace {

std::atomic<std::uint32_t> bells{0};
void (*consoleWriter)(std::uint8_t) = nullptr;
bool inputIsConsole = true;
bool outputIsConsole = true;
bool breakFlag = true;
std::function<TimeOfDay()> clock;
std::atomic<bool> endRequested{false};
std::string pendingExitMessage;

bool useTestInput = false;
std::string testInput;
std::size_t testInputPosition = 0;

// Only regular files and pipes count as redirected; a terminal or another device such as /dev/null
// is taken for the console.
bool isRedirected(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return false;  // closed: the console
  return S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode);
}

}  // namespace

void setConsoleOutput(void (*write)(std::uint8_t)) { consoleWriter = write; }

// Character 7 rings the bell and never reaches the writer; with no writer set, other characters
// are dropped.
void directConsoleOutput(std::uint8_t ch) {
  if (ch == 7) {
    bell();
    return;
  }
  if (consoleWriter) consoleWriter(ch);
}

void bell() { bells.fetch_add(1, std::memory_order_relaxed); }
std::uint32_t bellCount() { return bells.load(std::memory_order_relaxed); }

void flushKeyboard() { keyboard().flush(); }

// Type-ahead is thrown away first, so an earlier key cannot answer the wait.
KeyCode flushAndWaitKey() {
  keyboard().flush();
  return keyboard().readKey();
}

void detectStandardStreams() {
  inputIsConsole = !isRedirected(STDIN_FILENO);
  outputIsConsole = !isRedirected(STDOUT_FILENO);
}
bool standardInputIsConsole() { return inputIsConsole; }
bool standardOutputIsConsole() { return outputIsConsole; }
void setStandardStreamsForTest(bool input, bool output) {
  inputIsConsole = input;
  outputIsConsole = output;
}
void setStandardInputTextForTest(std::string text) {
  useTestInput = true;
  testInput = std::move(text);
  testInputPosition = 0;
}

// Gives nullopt when nothing is ready, -1 at the end or on a failed read, and otherwise 0 to 255;
// the unsigned cast keeps byte 0xFF from looking like -1.
std::optional<int> pollStandardInputByte() {
  if (useTestInput) {
    if (testInputPosition >= testInput.size()) return -1;
    return static_cast<unsigned char>(testInput[testInputPosition++]);
  }
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  if (poll(&fd, 1, 0) <= 0) return std::nullopt;
  unsigned char byte = 0;
  ssize_t got = read(STDIN_FILENO, &byte, 1);
  if (got == 1) return byte;
  return -1;
}

int readStandardInputByte() {
  for (;;) {
    honourEndRequest();
    // Test input yields a byte or -1, never nullopt, so the dereference holds.
    if (useTestInput) return *pollStandardInputByte();
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    // The wait is cut at 50 ms so that the loop gets back to the end request.
    int ready = poll(&fd, 1, 50);
    if (ready <= 0) continue;
    unsigned char byte = 0;
    ssize_t got = read(STDIN_FILENO, &byte, 1);
    if (got == 1) return byte;
    if (got == 0) return -1;
  }
}

bool breakChecking() { return breakFlag; }
void setBreakChecking(bool on) { breakFlag = on; }

TimeOfDay timeOfDay() {
  if (clock) return clock();
  auto now = std::chrono::system_clock::now();
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  auto sinceSecond = now - std::chrono::system_clock::from_time_t(seconds);
  int hundredths = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceSecond).count() / 10);
  // to_time_t may round up, which would make the remainder negative; 347 ms past the second gives
  // 34.
  if (hundredths < 0) hundredths = 0;
  if (hundredths > 99) hundredths = 99;
  return TimeOfDay{local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec, hundredths};
}
void setClock(std::function<TimeOfDay()> c) { clock = std::move(c); }

// Sets the flag and returns; the run ends later, on the thread that calls honourEndRequest.
void requestProgramEnd() {
  endRequested.store(true, std::memory_order_release);
}
bool programEndRequested() { return endRequested.load(std::memory_order_acquire); }

void honourEndRequest() {
  // Once the run is ending the request has nothing left to do: the clean-up
  // runs only once, and its own key wait must not start it again.
  if (!endRequested.load(std::memory_order_acquire) || runIsEnding()) return;
  endProgram();
}

void setExitMessage(std::string line) { pendingExitMessage = std::move(line); }
std::string exitMessage() { return pendingExitMessage; }

// Unwinding runs the destructors between here and runProgram.
void exitProcess(int status) { throw ProgramExit{status}; }

// The keyboard, the bell count and the console writer are left as they are.
void resetForTest() {
  inputIsConsole = true;
  outputIsConsole = true;
  breakFlag = true;
  clock = nullptr;
  endRequested.store(false);
  pendingExitMessage.clear();
  useTestInput = false;
  testInput.clear();
  testInputPosition = 0;
}

}  // namespace os

// A body that returns normally gives 0; exceptions other than ProgramExit pass through to the
// caller.
int runProgram(const std::function<void()>& body) {
  try {
    body();
  } catch (const ProgramExit& exit) {
    return exit.status;
  }
  return 0;
}

}  // namespace runtime
