// Our stand-in for the operating-system services that the program calls:
// console output and the bell, the standard streams, break checking, the
// end of the process, and the front end's request to end the run.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "keyboard.h"

namespace runtime {

// Thrown by os::exitProcess and caught where the program thread started:
// the process ends there, after the front end gave the display back.
struct ProgramExit {
  int status = 0;
};

namespace os {

// Direct console output: character 7 rings the bell; every other byte goes
// to the display's teletype writer (CR, LF and glyphs at the cursor),
// connected by console::connectLayers.
void directConsoleOutput(std::uint8_t ch);
void setConsoleOutput(void (*write)(std::uint8_t ch));

void bell();
std::uint32_t bellCount();  // front ends sound one bell per increment

void flushKeyboard();
KeyCode flushAndWaitKey();

// Standard input counts as redirected when it is a regular file or a pipe;
// standard output likewise. Decided by detectStandardStreams at start, as
// the environment in use says.
void detectStandardStreams();
namespace detail {
extern bool inputIsConsole, outputIsConsole;
// Readable once the end of the run was asked for: wakes a wait for input
// (-1 when the system has none).
int endEvent();
}  // namespace detail
// Inline: the drawing's key poll asks after every segment.
inline bool standardInputIsConsole() { return detail::inputIsConsole; }
inline bool standardOutputIsConsole() { return detail::outputIsConsole; }

// The next byte of a redirected standard input; -1 at its end. Waits.
int readStandardInputByte();
// As above, but never waits: nullopt when no byte is there yet.
std::optional<int> pollStandardInputByte();
// Sleeps until a byte (or the end) of a redirected standard input is there.
void waitStandardInput();

bool breakChecking();
void setBreakChecking(bool on);

// Called on the program thread before it waits for a key or for input, so
// that a front end has the picture as it stands during the wait (connected
// by console::connectLayers).
void setBeforeWait(void (*hook)());
void beforeWait();

// A front end that runs on the program's own thread (a page with one
// thread) has no other time to show the picture and take keys: the program
// lends it the thread through this hook. It is called in place of every
// blocking wait: with the deadline of a sleep on the steady clock
// (delay.h), or untilKeyArrives while a key is awaited; it may return
// early, and the wait then looks again. While the program computes, every
// emptyTestsPerYield-th empty key test calls it with yieldIfDue (as does
// each round of a key wait): the front end gives the thread away when it is
// time. Null (the default) is the blocking waits.
inline constexpr std::int64_t yieldIfDue = 0;
inline constexpr std::int64_t untilKeyArrives = INT64_MAX;
// (declared in keyboard.h with emptyTestsPerYield: the keyboard keeps the
// count: void setSharedThreadYield(void (*)(std::int64_t), int);)

// A front end asks the program to end as the E key does (window closed,
// terminal hung up); the program thread acts on it at its next key test,
// and at once when it is waiting for a key or for input.
void requestProgramEnd();
bool programEndRequested();
// Called by the key waits on the program thread.
void honourEndRequest();

// The line that the error stop leaves for standard error, written after the
// front end has given the terminal or window back.
void setExitMessage(std::string line);
std::string exitMessage();

[[noreturn]] void exitProcess(int status);

}  // namespace os

// Runs the program body on the calling thread until it ends, and the end's
// clean-up after it (completeRunExit); returns the exit status.
int runProgram(const std::function<void()>& body);

}  // namespace runtime
