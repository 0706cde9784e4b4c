// Timed waits on the monotonic clock: the drawing's delay sleeps to a
// deadline instead of spinning.
#pragma once

#include <cstdint>
#include <functional>

namespace runtime::os {

// Nanoseconds on the monotonic clock (or the test clock below).
std::int64_t steadyNanoseconds();

// Sleeps until steadyNanoseconds() reaches `deadline`. The sleep is cut
// into pieces of at most sleepPieceNanoseconds, between which an end
// request (window closed, SIGTERM) is looked at: it returns as soon as one
// is there, and the next key test ends the run. A sleep longer than a frame
// first hands the front end the picture as it stands. Keys are not looked
// at: they wait in the keyboard.
void sleepUntil(std::int64_t deadline);
inline constexpr std::int64_t sleepPieceNanoseconds = 50'000'000;

// Tests: `now` replaces the monotonic clock and `sleepTo(t)` the sleep to
// time t, which must move `now` on to at least t. Empty functions restore
// the real ones.
void setSteadyClockForTest(std::function<std::int64_t()> now, std::function<void(std::int64_t)> sleepTo);

}  // namespace runtime::os
