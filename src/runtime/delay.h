// Timed waits on the monotonic clock: the drawing's delay sleeps to a
// deadline instead of spinning.
#pragma once

#include <cstdint>

namespace runtime::os {

// Nanoseconds on the monotonic clock of the environment in use.
std::int64_t steadyNanoseconds();

// Sleeps until steadyNanoseconds() reaches `deadline`. The sleep is cut
// into pieces of at most sleepPieceNanoseconds, between which an end
// request (window closed, SIGTERM) is looked at: it returns as soon as one
// is there, and the next key test ends the run. A sleep longer than a frame
// first hands the front end the picture as it stands. Keys are not looked
// at: they wait in the keyboard.
void sleepUntil(std::int64_t deadline);
inline constexpr std::int64_t sleepPieceNanoseconds = 50'000'000;

namespace detail {
// The system's monotonic clock and its sleep to time t (or the shared
// thread's yield, when a front end lends the program's thread).
std::int64_t systemSteadyNanoseconds();
void systemSleepTo(std::int64_t until);
}  // namespace detail

}  // namespace runtime::os
