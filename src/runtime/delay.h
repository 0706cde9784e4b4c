// Timed waits on the monotonic clock: the drawing's delay sleeps to a
// deadline instead of spinning.
#pragma once

#include <cstdint>

namespace runtime::os {

// Nanoseconds on the monotonic clock of the environment in use.
std::int64_t steadyNanoseconds();

// Sleeps until steadyNanoseconds() reaches `deadline`, or until a key is
// waiting in the keyboard or an end request (window closed, SIGTERM) comes:
// a key typed during the drawing's wait is acted on at once, and the next
// key test ends the run. The sleep is cut into pieces of at most
// sleepPieceNanoseconds, between which both are looked at. A sleep longer
// than a frame first hands the front end the picture as it stands.
void sleepUntil(std::int64_t deadline);
inline constexpr std::int64_t sleepPieceNanoseconds = 50'000'000;

namespace detail {
// The system's monotonic clock and its sleep to time t (or the shared
// thread's yield, when a front end lends the program's thread).
std::int64_t systemSteadyNanoseconds();
void systemSleepTo(std::int64_t until);
}  // namespace detail

}  // namespace runtime::os
