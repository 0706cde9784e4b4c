// The signals that end a run, shared by the front ends: each ends the run
// on the front end's own loop, and then the process by that same signal.
#pragma once

#include <span>

namespace platform {

// Every signal whose default action ends the process, apart from the
// faults of the process itself and the real-time signals.
std::span<const int> endingSignals();
// Also true for the real-time signals.
bool endsTheProcess(int number);
// Dies of the signal as if it had never been caught (a core for SIGQUIT,
// and a parent sees which signal it was).
[[noreturn]] void endBy(int number);

}  // namespace platform
