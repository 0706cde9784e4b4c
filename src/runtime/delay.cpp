#include "delay.h"

#include <ctime>

#include "os_services.h"

namespace runtime::os {

namespace {

std::function<std::int64_t()> testNow;
std::function<void(std::int64_t)> testSleepTo;

// Longer than this, a front end would miss frames while the program sleeps.
constexpr std::int64_t frameNanoseconds = 16'000'000;

void sleepTo(std::int64_t until) {
  if (testSleepTo) {
    testSleepTo(until);
    return;
  }
  if (auto yield = detail::sharedThreadYield) {
    yield(until);
    return;
  }
  keyboard().sleepUntilKeyOr(until);
}

}  // namespace

std::int64_t steadyNanoseconds() {
  if (testNow) [[unlikely]]
    return testNow();
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void sleepUntil(std::int64_t deadline) {
  std::int64_t now = steadyNanoseconds();
  if (deadline - now > frameNanoseconds) beforeWait();
  while (now < deadline && !programEndRequested() && !keyboard().keyWaiting()) {
    sleepTo(deadline - now > sleepPieceNanoseconds ? now + sleepPieceNanoseconds : deadline);
    now = steadyNanoseconds();
  }
}

void setSteadyClockForTest(std::function<std::int64_t()> now, std::function<void(std::int64_t)> sleepTo) {
  testNow = std::move(now);
  testSleepTo = std::move(sleepTo);
}

}  // namespace runtime::os
