#include "keyboard.h"

#include <chrono>

#include "os_services.h"
#include "program_end.h"

namespace runtime {

KeyboardService theKeyboard;

bool KeyboardService::noteEmpty() {
  testsToYield_ = testsPerYield_;
  os::honourEndRequest();
  if (auto yield = os::detail::sharedThreadYield) yield(os::yieldIfDue);
  return count_.load(std::memory_order_acquire) > 0;
}

std::optional<KeyCode> KeyboardService::peekKey() {
  if (!hasKey()) return std::nullopt;
  std::lock_guard lock(mutex_);
  if (count_.load(std::memory_order_relaxed) == 0) return std::nullopt;
  return keys_[head_];
}

bool KeyboardService::awaitKey() {
  for (;;) {
    if (count_.load(std::memory_order_acquire) > 0 || noteEmpty()) return true;
    // The front end has gone (window closed, terminal hung up) while the
    // clean-up waits for its key: nobody can press one any more.
    if (os::programEndRequested() && runIsEnding()) return false;
    os::beforeWait();
    if (auto yield = os::detail::sharedThreadYield) {
      yield(os::untilKeyArrives);
      continue;
    }
    std::unique_lock lock(mutex_);
    arrived_.wait(lock, [this] {
      return count_.load(std::memory_order_relaxed) > 0 || os::detail::endRequested.load(std::memory_order_acquire);
    });
  }
}

void KeyboardService::waitForKey() { awaitKey(); }

void KeyboardService::sleepUntilKeyOr(std::int64_t deadline) {
  // The steady clock is CLOCK_MONOTONIC, as steadyNanoseconds reads it.
  const std::chrono::steady_clock::time_point until{std::chrono::nanoseconds(deadline)};
  std::unique_lock lock(mutex_);
  arrived_.wait_until(lock, until, [this] {
    return count_.load(std::memory_order_relaxed) > 0 || os::detail::endRequested.load(std::memory_order_acquire);
  });
}

KeyCode KeyboardService::readKey() {
  for (;;) {
    if (!awaitKey()) return KeyCode{13, 28};
    std::lock_guard lock(mutex_);
    int count = count_.load(std::memory_order_relaxed);
    if (count == 0) continue;
    KeyCode key = keys_[head_];
    head_ = (head_ + 1) % capacity;
    if (heldCount_ > 0) {
      // The place just freed takes the oldest held key.
      keys_[(head_ + count - 1) % capacity] = held_[heldHead_];
      heldHead_ = (heldHead_ + 1) % heldCapacity;
      --heldCount_;
    } else {
      count_.store(count - 1, std::memory_order_release);
    }
    return key;
  }
}

void KeyboardService::flush() {
  std::lock_guard lock(mutex_);
  head_ = 0;
  count_.store(0, std::memory_order_release);
  heldHead_ = 0;
  heldCount_ = 0;
}

bool KeyboardService::setReading(bool reading) {
  std::lock_guard lock(mutex_);
  bool previous = reading_;
  reading_ = reading;
  return previous;
}

bool KeyboardService::pushKey(KeyCode key) {
  {
    std::lock_guard lock(mutex_);
    int count = count_.load(std::memory_order_relaxed);
    if (count < capacity) {
      // Held keys only exist behind a full buffer.
      keys_[(head_ + count) % capacity] = key;
      count_.store(count + 1, std::memory_order_release);
    } else if (reading_ && heldCount_ < heldCapacity) {
      held_[(heldHead_ + heldCount_) % heldCapacity] = key;
      ++heldCount_;
    } else {
      // As the old keyboard did: a full buffer drops the key with a beep.
      os::bell();
      return false;
    }
  }
  arrived_.notify_one();
  return true;
}

void KeyboardService::wake() {
  // Taking the lock orders this after a waiter's test of its condition.
  { std::lock_guard lock(mutex_); }
  arrived_.notify_all();
}

namespace os {

namespace detail {
void (*sharedThreadYield)(std::int64_t) = nullptr;
}  // namespace detail

void setSharedThreadYield(void (*yield)(std::int64_t until), int testsPerYield) {
  detail::sharedThreadYield = yield;
  theKeyboard.testsPerYield_ = yield ? testsPerYield : std::numeric_limits<int>::max();
  // The first empty test lends the thread.
  theKeyboard.testsToYield_ = 1;
}

}  // namespace os

}  // namespace runtime
