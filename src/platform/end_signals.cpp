/*
 * Catches the signals that would end the process and lets it die of one of them later.
 * SignalHandlers saves each disposition it replaces and puts it back on restore; endBy returns to
 * the default action and raises the signal again.
 */
#include "end_signals.h"

#include <pthread.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>

namespace platform {

namespace {

constexpr int signals[] = {SIGTERM, SIGHUP,  SIGINT,    SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE,  SIGALRM,
                           SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT};

}  // namespace

std::span<const int> endingSignals() { return signals; }

bool endsTheProcess(int number) {
  // SIGRTMIN and SIGRTMAX are worked out at run time in glibc, so the constexpr table cannot hold
  // them.
  if (number >= SIGRTMIN && number <= SIGRTMAX) return true;
  return std::find(std::begin(signals), std::end(signals), number) != std::end(signals);
}

void endBy(int number) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(number, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, number);
  // A signal is normally blocked while its own handler runs; raise would then leave it pending and
  // the process would reach _Exit instead.
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  std::raise(number);
  std::_Exit(128 + number);  // not reached
}

void SignalHandlers::install(int number, void (*handler)(int), bool keepIgnored, int flags) {
  struct sigaction action {
  }, previous{};
  if (sigaction(number, nullptr, &previous) != 0) return;
  // Returns before anything is saved, so restore does not touch a signal left ignored.
  if (keepIgnored && previous.sa_handler == SIG_IGN) return;
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(number, &action, nullptr);
  previous_.emplace_back(number, previous);
}

void SignalHandlers::installEnding(void (*handler)(int)) {
  for (int number : endingSignals()) install(number, handler, true, SA_RESTART);
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) install(number, handler, true, SA_RESTART);
}

void SignalHandlers::restore() {
  for (const auto& [number, previous] : previous_) sigaction(number, &previous, nullptr);
  previous_.clear();
}

}  // namespace platform
