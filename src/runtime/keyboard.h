// Our stand-in for the machine's keyboard service: the type-ahead buffer.
// The program thread tests, reads and flushes it; a front end (or a test)
// runs beside it and fills it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>

namespace runtime {

// One key: character code and scan code. Character 0 (or 0xE0) marks an
// extended key; character 0 with scan 0 is Ctrl+Break.
struct KeyCode {
  std::uint8_t character = 0;
  std::uint8_t scan = 0;
  friend bool operator==(const KeyCode&, const KeyCode&) = default;
};

namespace os {
// A front end on the program's own thread gets it back every so many empty
// key tests (see os_services.h).
inline constexpr int emptyTestsPerYield = 1024;
void setSharedThreadYield(void (*yield)(std::int64_t until), int testsPerYield = os::emptyTestsPerYield);
namespace detail {
extern std::atomic<bool> endRequested;                 // see os::requestProgramEnd
extern void (*sharedThreadYield)(std::int64_t until);  // see os::setSharedThreadYield
}  // namespace detail
}  // namespace os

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
  // Whether a key is waiting; never waits. Every so many empty tests lend a
  // shared thread to its front end, and an end request ends the run here.
  // Inline: the drawing tests after every segment, and nearly every test
  // only counts.
  bool hasKey() {
    if (count_.load(std::memory_order_acquire) > 0) return true;
    if (--testsToYield_ > 0 && !os::detail::endRequested.load(std::memory_order_acquire)) return false;
    return noteEmpty();
  }
  // Whether a key is waiting, and nothing else.
  bool keyWaiting() const { return count_.load(std::memory_order_acquire) > 0; }
  std::optional<KeyCode> peekKey();
  // Sleeps until a key is waiting; an end request ends the run instead (or,
  // while the run is already ending, makes it return with no key waiting).
  void waitForKey();
  KeyCode readKey();  // waits as above, then takes the key
  // Sleeps until a key is waiting, an end request comes or the monotonic
  // clock (CLOCK_MONOTONIC, in nanoseconds) reaches `deadline`, whichever is
  // first: the drawing's wait ends when a key comes.
  void sleepUntilKeyOr(std::int64_t deadline);
  void flush();  // the held keys too

  // Whether the program is reading keys; returns the previous state.
  bool setReading(bool reading);

  // Front-end side: false (and a beep) when the key is dropped.
  bool pushKey(KeyCode key);

  // Wakes the program thread from its wait (an end request).
  void wake();

 private:
  friend void os::setSharedThreadYield(void (*yield)(std::int64_t until), int testsPerYield);
  bool noteEmpty();  // lends a shared thread; true when a key arrived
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
  // Empty tests from one call of noteEmpty to the next: a shared thread's
  // budget, or (without one) so many that the count hardly ever runs out.
  int testsPerYield_ = std::numeric_limits<int>::max();
  int testsToYield_ = 1;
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

}  // namespace runtime
