// Our stand-in for the machine's keyboard service: the type-ahead buffer.
// The program thread tests, reads and flushes it; a front end (or a test)
// runs beside it and fills it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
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
void setSharedThreadYield(void (*yield)(std::int64_t until));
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
  bool hasKey() {  // test without removing; never waits
    if (count_.load(std::memory_order_acquire) > 0) return true;
    // Inline to here: the drawing tests after every segment and, without an
    // idle handler, a shared thread or an end request, has nothing more to do.
    if (!slowPolls_ && !os::detail::endRequested.load(std::memory_order_acquire)) return false;
    // A shared thread is lent only every so many empty tests: most of them
    // cost no call.
    if (--testsToYield_ > 0 && !idle_ && !os::detail::endRequested.load(std::memory_order_acquire)) return false;
    return noteEmpty();
  }
  // hasKey's plain "no": no key waiting, nothing to run on an empty test
  // and no end requested, tested without a branch between them. False sends
  // a poller to hasKey.
  bool surelyEmpty() const {
    const bool noKey = count_.load(std::memory_order_acquire) <= 0;
    const bool noEnd = !os::detail::endRequested.load(std::memory_order_acquire);
    return noKey & noEnd & !slowPolls_;
  }
  // hasKey's "no" where it needs no call, counted as hasKey counts it:
  // false leaves the test to hasKey, uncounted. A loop that polls after
  // every step can test this inline and keep every call that may wait (a
  // shared thread's yield, an idle handler) out of it.
  bool emptyWithoutCall() {
    if (surelyEmpty()) return true;
    if (count_.load(std::memory_order_acquire) > 0 || idle_ || os::detail::endRequested.load(std::memory_order_acquire))
      return false;
    if (testsToYield_ <= 1) return false;
    --testsToYield_;
    return true;
  }
  // On a shared thread nothing that a key test looks at changes between
  // its yields, so the empty tests before the next yield can be taken at
  // once, counted as made, by a loop that then tests nothing for them.
  // None without a shared thread (keys arrive at any time) or with a key
  // waiting, an idle handler or an end request. giveBackQuietTests returns
  // those left unused.
  int takeQuietTests() {
    if (!os::detail::sharedThreadYield || count_.load(std::memory_order_acquire) > 0 || idle_ ||
        os::detail::endRequested.load(std::memory_order_acquire) || testsToYield_ <= 1)
      return 0;
    const int taken = testsToYield_ - 1;  // the last one yields
    testsToYield_ = 1;
    return taken;
  }
  void giveBackQuietTests(int unused) { testsToYield_ += unused; }
  std::optional<KeyCode> peekKey();
  // Sleeps until a key is waiting; an end request ends the run instead (or,
  // while the run is already ending, makes it return with no key waiting).
  void waitForKey();
  KeyCode readKey();  // waits as above, then takes the key
  // Sleeps until a key is waiting, an end request comes or the monotonic
  // clock (CLOCK_MONOTONIC, in nanoseconds) reaches `deadline`, whichever is
  // first: the drawing's wait ends when a key comes.
  void sleepUntilKeyOr(std::int64_t deadline);
  bool keyWaiting() const { return count_.load(std::memory_order_acquire) > 0; }
  void flush();  // the held keys too

  // Whether the program is reading keys; returns the previous state.
  bool setReading(bool reading);

  // Front-end side: false (and a beep) when the key is dropped.
  bool pushKey(KeyCode key);

  // Wakes the program thread from its wait (an end request).
  void wake();

 private:
  friend void setKeyboardIdleHandler(std::function<void()> handler);
  friend void resetKeyboard();
  friend void os::setSharedThreadYield(void (*yield)(std::int64_t until));
  void noteSlowPolls();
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
  std::function<void()> idle_;  // see setKeyboardIdleHandler (test_hooks.h)
  // An idle handler or a shared thread: empty tests go to noteEmpty (for
  // the shared thread, every emptyTestsPerYield-th).
  bool slowPolls_ = false;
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
