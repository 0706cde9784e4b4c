#include "program_end.h"

#include <cstdio>

#include "numbers.h"
#include "os_services.h"

namespace runtime {

namespace detail {
const char* markedFile = nullptr;
std::uint_least32_t markedLine = 0;
}  // namespace detail

namespace {

std::uint16_t runErrorState = 0;
bool ending = false;
bool breakCheckingAtStart = true;
void (*displayRestore)() = nullptr;

void writeConsole(std::string_view text) {
  for (char ch : text) os::directConsoleOutput(static_cast<std::uint8_t>(ch));
}

// A stable 16-bit name for a source file: its base name hashed.
std::uint16_t fileNumber(const char* path) {
  if (!path) return 0;
  const char* base = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/') base = p + 1;
  std::uint32_t hash = 2166136261u;
  for (const char* p = base; *p; ++p) hash = (hash ^ static_cast<unsigned char>(*p)) * 16777619u;
  return static_cast<std::uint16_t>(hash ^ (hash >> 16));
}

}  // namespace

std::string_view errorMessage(std::uint16_t code) {
  switch (static_cast<ErrorCode>(code)) {
    case ErrorCode::IllegalFunctionCall: return "Illegal function call";
    case ErrorCode::Overflow: return "Overflow";
    case ErrorCode::OutOfMemory: return "Out of memory";
    case ErrorCode::DivisionByZero: return "Division by zero";
    case ErrorCode::OutOfStringSpace: return "Out of string space";
    case ErrorCode::InputPastEndOfFile: return "Input past end of file";
  }
  return "Unprintable error";
}

CallSite currentCallSite() {
  return CallSite{fileNumber(detail::markedFile), static_cast<std::uint16_t>(detail::markedLine)};
}

std::string reportLine(std::uint16_t code, CallSite site) {
  char place[16];
  std::snprintf(place, sizeof place, "%04X:%04X", site.segment, site.offset);
  std::string line(errorMessage(code));
  line += " in module ";
  line += moduleName;
  line += " at address ";
  line += place;
  return line;
}

std::uint16_t errorState() { return runErrorState; }
bool runIsEnding() { return ending; }

void setDisplayRestore(void (*restore)()) { displayRestore = restore; }

void recordStartState() {
  breakCheckingAtStart = os::breakChecking();
  os::setBreakChecking(false);
}

void resetProgramEnd() {
  runErrorState = 0;
  ending = false;
  detail::markedFile = nullptr;
  detail::markedLine = 0;
}

void endProgram() {
  runErrorState = 0;
  runExitCleanUp();
}

void raiseRunTimeError(ErrorCode code) {
  runErrorState = static_cast<std::uint16_t>(code);
  setFloatingPointEnvironment();
  std::string line = reportLine(runErrorState, currentCallSite());
  writeConsole("\r\n");
  writeConsole(line);
  writeConsole("\r\n");
  // The report also goes to standard error once the display is given back,
  // so that it outlives the full-screen view.
  os::setExitMessage(line);
  runExitCleanUp();
}

void breakStop() {
  os::flushKeyboard();
  runErrorState = breakErrorState;
  writeConsole("*Break*");
  // Repeated once the display is given back, as an error's report is.
  os::setExitMessage("*Break*");
  runExitCleanUp();
}

void runExitCleanUp() {
  ending = true;
  // A run-time error is a failure; the E key and a break are not.
  bool failed = runErrorState != 0 && runErrorState != breakErrorState;
  // The rest of the clean-up, and the error stop's key wait among it, runs
  // where the run is caught (completeRunExit): a page that shares its only
  // thread must be able to suspend every function on the way to a wait,
  // and none of the many places that can stop the run should be one.
  os::exitProcess(failed ? 1 : 0);
}

int completeRunExit(const ProgramExit& exit) {
  if (runErrorState != 0 && os::standardInputIsConsole() && os::standardOutputIsConsole()) {
    writeConsole("\r\n");
    writeConsole("Hit any key to return to system");
    // A short pause so that a key still held down does not end the wait.
    for (int turn = 0; turn < 200 * 1000; ++turn) asm volatile("" ::: "memory");
    os::flushAndWaitKey();
    writeConsole("\r\n");
  }
  if (displayRestore) displayRestore();
  os::setBreakChecking(breakCheckingAtStart);
  return exit.status;
}

}  // namespace runtime
