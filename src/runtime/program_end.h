// The three ways a run ends (E key, run-time error, break) and their common
// clean-up, plus the call-site marks that name the failing place in a report.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace runtime {

// The error numbers with a text of their own (errorMessage). Nothing raises
// 7 or 14 here (texts live in std::string); their texts are kept so that the
// table stays whole.
enum class ErrorCode : std::uint16_t {
  IllegalFunctionCall = 5,
  Overflow = 6,
  OutOfMemory = 7,
  DivisionByZero = 11,
  OutOfStringSpace = 14,
  InputPastEndOfFile = 62,
};

inline constexpr std::uint16_t breakErrorState = 0x800D;
inline constexpr std::string_view moduleName = "KOVRANT ";

// "Unprintable error" for numbers without a text of their own.
std::string_view errorMessage(std::uint16_t code);

// The place reported for a failure: the last call site that the figure
// program marked before it called a service.
struct CallSite {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
};

namespace detail {
extern const char* markedFile;
extern std::uint_least32_t markedLine;
}  // namespace detail

// Cheap enough for the drawing loop: two stores.
inline void markCallSite(const char* file = __builtin_FILE(), int line = __builtin_LINE()) noexcept {
  detail::markedFile = file;
  detail::markedLine = static_cast<std::uint_least32_t>(line);
}
CallSite currentCallSite();

// "Overflow in module KOVRANT  at address 1A2B:0042"
std::string reportLine(std::uint16_t code, CallSite site);

std::uint16_t errorState();
bool runIsEnding();  // the clean-up has begun

[[noreturn]] void endProgram();
[[noreturn]] void raiseRunTimeError(ErrorCode code);
[[noreturn]] void breakStop();
// Ends the run at once: throws ProgramExit (os_services.h) with the exit
// status, which unwinds to where the run started.
[[noreturn]] void runExitCleanUp();
struct ProgramExit;
// The clean-up's second half, where ProgramExit was caught: after an error
// stop or a break it shows "Hit any key to return to system" and waits for
// a key (on a console); then the display is given back and the break
// checking restored. Returns the exit status.
int completeRunExit(const ProgramExit& exit);

// How the start-up display is given back, called by the clean-up (connected
// by console::connectLayers).
void setDisplayRestore(void (*restore)());

// Records the break-checking flag and switches it off for the run.
void recordStartState();

// Forgets every end-of-run state; used between runs of the program in tests.
void resetProgramEnd();

}  // namespace runtime
