// Our stand-in for the machine's keyboard service and operating-system
// services. The program thread calls these; a front end (or a test) runs
// beside it, fills the type-ahead buffer and watches the bell.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "numbers.h"

namespace runtime {

// One key: character code and scan code. Character 0 (or 0xE0) marks an
// extended key; character 0 with scan 0 is Ctrl+Break.
struct KeyCode {
  std::uint8_t character = 0;
  std::uint8_t scan = 0;
  friend bool operator==(const KeyCode&, const KeyCode&) = default;
};

namespace os::detail {
extern std::atomic<bool> endRequested;  // see os::requestProgramEnd
}  // namespace os::detail

// The type-ahead buffer. Front ends push from their own thread; the program
// thread tests, reads and flushes.
//
// Behind the 15 keys the service holds what a front end delivers while the
// program is reading keys (a line entry or a key wait, see ReadingKeys), as
// a keyboard controller would, and hands it on as the program takes keys: a
// paste reaches an entry whole. Keys typed ahead while the program is busy
// elsewhere keep the 15-key limit, with a beep for each key dropped.
class KeyboardService {
 public:
  static constexpr int capacity = 15;
  static constexpr int heldCapacity = 4096;

  // Program side.
  bool hasKey() {  // test without removing; never waits
    if (count_.load(std::memory_order_acquire) > 0) return true;
    // Inline to here: the drawing tests after every segment and, without an
    // idle handler or an end request, has nothing more to do.
    if (!idle_ && !os::detail::endRequested.load(std::memory_order_acquire)) return false;
    return noteEmpty();
  }
  std::optional<KeyCode> peekKey();
  // Sleeps until a key is waiting; an end request ends the run instead (or,
  // while the run is already ending, makes it return with no key waiting).
  void waitForKey();
  KeyCode readKey();  // waits as above, then takes the key
  void flush();       // the held keys too

  // Whether the program is reading keys; returns the previous state.
  bool setReading(bool reading);

  // Front-end side: false (and a beep) when the key is dropped.
  bool pushKey(KeyCode key);

  // Wakes the program thread from its wait (an end request).
  void wake();

  // Tests: called on the program thread whenever it finds the buffer empty,
  // before it would wait. It may push keys, move a clock or throw. While a
  // handler is set the waits ask it again instead of sleeping.
  void setIdleHandler(std::function<void()> handler);

  // Forget every key and the idle handler (between runs in tests).
  void reset();

 private:
  bool noteEmpty();  // runs the idle handler; true when a key arrived
  bool awaitKey();   // false: the run is ending and no key will come
  std::mutex mutex_;
  std::condition_variable arrived_;
  KeyCode keys_[capacity]{};
  int head_ = 0;
  std::atomic<int> count_{0};
  // Under mutex_: what the buffer could not take yet, oldest first.
  KeyCode held_[heldCapacity]{};
  int heldHead_ = 0;
  int heldCount_ = 0;
  bool reading_ = false;
  std::function<void()> idle_;
};

// A plain global, so that the key poll after every segment costs no
// initialisation check.
extern KeyboardService theKeyboard;
inline KeyboardService& keyboard() { return theKeyboard; }

// Marks the program as reading keys for as long as it lives (a line entry,
// a key wait); nests.
class ReadingKeys {
 public:
  ReadingKeys() : previous_(keyboard().setReading(true)) {}
  ~ReadingKeys() { keyboard().setReading(previous_); }
  ReadingKeys(const ReadingKeys&) = delete;
  ReadingKeys& operator=(const ReadingKeys&) = delete;

 private:
  bool previous_;
};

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
// standard output likewise. Decided by detectStandardStreams at start.
void detectStandardStreams();
namespace detail {
extern bool inputIsConsole, outputIsConsole;
}  // namespace detail
// Inline: the drawing's key poll asks after every segment.
inline bool standardInputIsConsole() { return detail::inputIsConsole; }
inline bool standardOutputIsConsole() { return detail::outputIsConsole; }
void setStandardStreamsForTest(bool inputIsConsole, bool outputIsConsole);
// Tests: the redirected standard input reads from this text instead of fd 0.
void setStandardInputTextForTest(std::string text);

// The next byte of a redirected standard input; -1 at its end. Waits.
int readStandardInputByte();
// As above, but never waits: nullopt when no byte is there yet.
std::optional<int> pollStandardInputByte();
// Sleeps until a byte (or the end) of a redirected standard input is there.
void waitStandardInput();

bool breakChecking();
void setBreakChecking(bool on);

TimeOfDay timeOfDay();
TimeOfDay systemTimeOfDay();  // the system clock, whatever setClock installed
// Tests: a settable clock; an empty function restores the system clock.
void setClock(std::function<TimeOfDay()> clock);

// Called on the program thread before it waits for a key or for input, so
// that a front end has the picture as it stands during the wait (connected
// by console::connectLayers).
void setBeforeWait(void (*hook)());
void beforeWait();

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

// Forget all state above (tests run the program many times).
void resetForTest();

}  // namespace os

// Everything of the runtime back to the start of a run: the services above,
// the type-ahead buffer, the end-of-run state and the floating-point
// environment (tests, benchmarks and fuzzers run the program many times).
void resetRunForTest();

// Runs the program body on the calling thread until it ends; returns the
// exit status.
int runProgram(const std::function<void()>& body);

}  // namespace runtime
