/*
 * Waits for a deadline in short sleeps, reading the clock again after each. Time and sleep go
 * through the environment in use; the system's own sleep is either the keyboard's timed wait or,
 * on a shared thread, the yield.
 */
#include "delay.h"

#include <ctime>

#include "environment.h"
#include "os_services.h"

namespace runtime::os {

namespace {

// Longer than this, a front end would miss frames while the program sleeps.
constexpr std::int64_t frameNanoseconds = 16'000'000;

}  // namespace

void detail::systemSleepTo(std::int64_t until) {
  if (auto yield = detail::sharedThreadYield) {
    yield(until);
    return;
  }
  keyboard().sleepUntilKeyOr(until);
}

std::int64_t steadyNanoseconds() { return environment().steadyNanoseconds(); }

std::int64_t detail::systemSteadyNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void sleepUntil(std::int64_t deadline) {
  std::int64_t now = steadyNanoseconds();
  if (deadline - now > frameNanoseconds) beforeWait();
  while (now < deadline && !programEndRequested() && !keyboard().keyWaiting()) {
    // With 120 ms to go, the sleeps aim 50, 50 and 20 ms ahead.
    environment().sleepTo(deadline - now > sleepPieceNanoseconds ? now + sleepPieceNanoseconds : deadline);
    now = steadyNanoseconds();
  }
}

}  // namespace runtime::os
