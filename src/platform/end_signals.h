// The signals that end a run, shared by the front ends: each ends the run
// on the front end's own loop, and then the process by that same signal.
#pragma once

#include <csignal>
#include <span>
#include <utility>
#include <vector>

namespace platform {

// Every signal whose default action ends the process, apart from the
// faults of the process itself and the real-time signals.
std::span<const int> endingSignals();
// Also true for the real-time signals.
bool endsTheProcess(int number);
// Dies of the signal as if it had never been caught (a core for SIGQUIT,
// and a parent sees which signal it was).
[[noreturn]] void endBy(int number);

// Handlers a front end puts in, with what they replaced, put back by
// restore() (once, however often it is called) or at the latest by the
// destructor.
class SignalHandlers {
 public:
  SignalHandlers() = default;
  SignalHandlers(const SignalHandlers&) = delete;
  SignalHandlers& operator=(const SignalHandlers&) = delete;
  ~SignalHandlers() { restore(); }

  // keepIgnored: a signal ignored by whoever started us (nohup, a
  // background job) stays ignored.
  void install(int number, void (*handler)(int), bool keepIgnored, int flags);
  // `handler` for every signal that ends the process (endingSignals() and
  // the real-time ones), restarting the calls it interrupts; ignored ones
  // stay ignored.
  void installEnding(void (*handler)(int));
  void restore();

 private:
  std::vector<std::pair<int, struct sigaction>> previous_;
};

}  // namespace platform
