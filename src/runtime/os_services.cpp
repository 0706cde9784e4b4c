/*
 * Implements the services of namespace os, sending standard input, the clock and sleeps through
 * the current Environment, which is the system's own until setEnvironment puts another in its
 * place. An end request is a flag plus an eventfd: requestProgramEnd sets the one and signals the
 * other, and the input waits alternate between honourEndRequest and a single wait of the
 * environment. The end of a run travels as a ProgramExit, thrown by exitProcess and caught in
 * runProgram, which passes it to completeRunExit.
 */
#include "os_services.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "clock.h"
#include "delay.h"
#include "environment.h"
#include "program_end.h"

namespace runtime {

namespace os {

namespace detail {
bool inputIsConsole = true;
bool outputIsConsole = true;
std::atomic<bool> endRequested{false};

// Created on the first call and kept for the life of the process. Non-blocking, so that draining
// it when nothing was signalled returns at once.
int endEvent() {
  static const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  return fd;
}
}  // namespace detail

namespace {

using detail::endEvent;
using detail::endRequested;
using detail::inputIsConsole;
using detail::outputIsConsole;

std::atomic<std::uint32_t> bells{0};
void (*consoleWriter)(std::uint8_t) = nullptr;
bool breakFlag = true;
void (*beforeWaitHook)() = nullptr;
std::string pendingExitMessage;

// Other kinds count as the console, a terminal and /dev/null alike, both being character devices.
bool isRedirected(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return false;  // closed: the console
  return S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode);
}

class SystemEnvironment final : public Environment {
 public:
  TimeOfDay timeOfDay() override { return systemTimeOfDay(); }
  std::int64_t steadyNanoseconds() override { return detail::systemSteadyNanoseconds(); }
  void sleepTo(std::int64_t until) override { detail::systemSleepTo(until); }

  std::optional<int> pollInputByte() override {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    if (poll(&fd, 1, 0) <= 0) return std::nullopt;
    unsigned char byte = 0;
    ssize_t got = read(STDIN_FILENO, &byte, 1);
    if (got == 1) return byte;
    return -1;
  }

  // Nullopt means "look again": the wait timed out, was interrupted or was woken by the end
  // request alone, or the read failed. The end of the input is -1.
  std::optional<int> readInputByte() override {
    beforeWait();
    if (!waitForInputOrEnd()) return std::nullopt;
    unsigned char byte = 0;
    ssize_t got = read(STDIN_FILENO, &byte, 1);
    if (got == 1) return byte;
    if (got == 0) return -1;
    return std::nullopt;
  }

  bool waitForInput() override {
    beforeWait();
    return waitForInputOrEnd();
  }

  bool inputIsConsole() override { return !isRedirected(STDIN_FILENO); }
  bool outputIsConsole() override { return !isRedirected(STDOUT_FILENO); }

 private:
  // Until standard input has something to read (or has ended, or an end
  // request came); false when it timed out or was interrupted.
  static bool waitForInputOrEnd() {
    int event = endEvent();
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {event, POLLIN, 0}};
    // Once the request has been acted on it must not keep waking the wait.
    int count = event >= 0 && !endRequested.load(std::memory_order_acquire) ? 2 : 1;
    int timeout = event >= 0 ? -1 : 50;  // without the event: look now and then
    // Any flag on standard input counts, not just POLLIN: a pipe whose writer has gone may report
    // only a hang-up, and the read then finds the end. A wake by the event alone gives false,
    // which sends the caller's loop back to honourEndRequest.
    return poll(fds, count, timeout) > 0 && fds[0].revents != 0;
  }
};

constinit SystemEnvironment theSystemEnvironment;

}  // namespace

void setConsoleOutput(void (*write)(std::uint8_t)) { consoleWriter = write; }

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

KeyCode flushAndWaitKey() {
  keyboard().flush();
  ReadingKeys reading;
  return keyboard().readKey();
}

void detectStandardStreams() {
  inputIsConsole = environment().inputIsConsole();
  outputIsConsole = environment().outputIsConsole();
}
std::optional<int> pollStandardInputByte() { return environment().pollInputByte(); }

int readStandardInputByte() {
  for (;;) {
    // Leaves by exception when the end was asked for, so a request that interrupts the wait below
    // is acted on at the next turn.
    honourEndRequest();
    if (std::optional<int> byte = environment().readInputByte()) return *byte;
  }
}

void waitStandardInput() {
  for (;;) {
    honourEndRequest();
    if (environment().waitForInput()) return;
  }
}

bool breakChecking() { return breakFlag; }
void setBreakChecking(bool on) { breakFlag = on; }

void setBeforeWait(void (*hook)()) { beforeWaitHook = hook; }
void beforeWait() {
  if (beforeWaitHook) beforeWaitHook();
}

void requestProgramEnd() {
  // The flag comes before both wake-ups: a thread woken first would find no request and go back to
  // waiting.
  endRequested.store(true, std::memory_order_release);
  keyboard().wake();
  if (int event = endEvent(); event >= 0) {
    std::uint64_t one = 1;
    (void)!write(event, &one, sizeof one);
  }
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

void exitProcess(int status) { throw ProgramExit{status}; }

}  // namespace os

Environment& systemEnvironment() { return os::theSystemEnvironment; }
Environment* detail::environment = &os::theSystemEnvironment;
void setEnvironment(Environment* environment) {
  detail::environment = environment ? environment : &os::theSystemEnvironment;
}

// Only a ProgramExit leads to completeRunExit; a body that simply returns gives 0, and other
// exceptions pass through.
int runProgram(const std::function<void()>& body) {
  try {
    body();
  } catch (const ProgramExit& exit) {
    return completeRunExit(exit);
  }
  return 0;
}

}  // namespace runtime
