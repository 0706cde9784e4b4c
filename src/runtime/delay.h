// Timed waits on the monotonic clock: the drawing's delay sleeps to a
// deadline instead of spinning.
#pragma once

#include <cstdint>
#include <functional>

namespace runtime::os {

// Nanoseconds on the monotonic clock (or the test clock below).
std::int64_t steadyNanoseconds();

// Sleeps until steadyNanoseconds() reaches `deadline`, or until a key is
// waiting in the keyboard or an end request (window closed, SIGTERM) comes:
// a key typed during the drawing's wait is acted on at once, and the next
// key test ends the run. The sleep is cut into pieces of at most
// sleepPieceNanoseconds, between which both are looked at. A sleep longer
// than a frame first hands the front end the picture as it stands.
void sleepUntil(std::int64_t deadline);
inline constexpr std::int64_t sleepPieceNanoseconds = 50'000'000;

// Tests: `now` replaces the monotonic clock and `sleepTo(t)` the sleep to
// time t, which must move `now` on to at least t. Empty functions restore
// the real ones.
void setSteadyClockForTest(std::function<std::int64_t()> now, std::function<void(std::int64_t)> sleepTo);

}  // namespace runtime::os
