// The signals that end a run: which they are, the handlers the front ends put
// in for them (ignored ones left so, the old ones put back), and the death by
// the same signal afterwards.
#include "platform/end_signals.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>

namespace {

volatile std::sig_atomic_t caught = 0;
void recordSignal(int number) { caught = number; }

void (*dispositionOf(int number))(int) {
  struct sigaction now {};
  sigaction(number, nullptr, &now);
  return now.sa_handler;
}

// Each test leaves the dispositions as it found them.
class EndSignals : public testing::Test {
 protected:
  static constexpr int watched[] = {SIGTERM, SIGHUP, SIGINT, SIGUSR1, SIGPIPE};
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int i = 0; i < std::ssize(watched); ++i) sigaction(watched[i], nullptr, &saved_[i]);
    caught = 0;
  }
  void TearDown() override {
    for (int i = 0; i < std::ssize(watched); ++i) sigaction(watched[i], &saved_[i], nullptr);
  }
  struct sigaction saved_[std::size(watched)]{};
};

TEST_F(EndSignals, TheOnesThatEndTheProcessAreCaughtAndTheOthersAreNot) {
  struct Case {
    int number;
    bool ends;
  };
  // clang-format off
  const Case cases[] = {
      {SIGTERM, true},   {SIGHUP, true},    {SIGINT, true},   {SIGQUIT, true},   {SIGPIPE, true},
      {SIGALRM, true},   {SIGUSR1, true},   {SIGXCPU, true},  {SIGRTMIN, true},  {SIGRTMAX, true},
      {SIGSEGV, false},  {SIGABRT, false},  {SIGCHLD, false}, {SIGWINCH, false}, {SIGTSTP, false},
      {SIGCONT, false},  {SIGURG, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.number));
    EXPECT_EQ(platform::endsTheProcess(c.number), c.ends);
  }
  for (int number : platform::endingSignals()) EXPECT_TRUE(platform::endsTheProcess(number)) << number;
}

TEST_F(EndSignals, EndingByASignalDiesOfItEvenWhenItIsCaughtAndBlocked) {
  for (int number : {SIGTERM, SIGHUP, SIGUSR1, SIGRTMIN + 2}) {
    SCOPED_TRACE(std::to_string(number));
    EXPECT_EXIT(
        {
          platform::SignalHandlers handlers;
          handlers.installEnding(recordSignal);
          sigset_t blocked;
          sigemptyset(&blocked);
          sigaddset(&blocked, number);
          pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
          platform::endBy(number);
        },
        testing::KilledBySignal(number), "");
  }
}

TEST_F(EndSignals, ACaughtSignalReachesTheHandlerAndTheProcessThenDiesOfIt) {
  EXPECT_EXIT(
      {
        platform::SignalHandlers handlers;
        handlers.installEnding(recordSignal);
        std::raise(SIGTERM);
        if (caught != SIGTERM) _exit(3);  // the handler never ran
        handlers.restore();
        platform::endBy(caught);
      },
      testing::KilledBySignal(SIGTERM), "");
}

TEST_F(EndSignals, SignalsIgnoredAtStartStayIgnored) {
  std::signal(SIGHUP, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGTERM, SIG_DFL);
  {
    platform::SignalHandlers handlers;
    handlers.installEnding(recordSignal);
    EXPECT_EQ(dispositionOf(SIGHUP), SIG_IGN);
    EXPECT_EQ(dispositionOf(SIGPIPE), SIG_IGN);
    EXPECT_EQ(dispositionOf(SIGTERM), &recordSignal);
    EXPECT_EQ(dispositionOf(SIGRTMIN), &recordSignal);
  }
  // And a signal ignored at start still ends nothing once a front end has
  // been and gone.
  EXPECT_EXIT(
      {
        platform::SignalHandlers handlers;
        handlers.installEnding(recordSignal);
        std::raise(SIGHUP);
        handlers.restore();
        std::raise(SIGHUP);
        _exit(caught == 0 ? 0 : 4);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(EndSignals, TheReplacedHandlersComeBackOnceAndAtTheLatestAtTheEnd) {
  std::signal(SIGUSR1, SIG_DFL);
  std::signal(SIGINT, recordSignal);
  platform::SignalHandlers handlers;
  handlers.install(SIGINT, SIG_IGN, false, 0);
  handlers.installEnding(SIG_IGN);
  EXPECT_EQ(dispositionOf(SIGUSR1), SIG_IGN);
  handlers.restore();
  EXPECT_EQ(dispositionOf(SIGUSR1), SIG_DFL);
  EXPECT_EQ(dispositionOf(SIGINT), &recordSignal);  // what the first install replaced
  std::signal(SIGUSR1, recordSignal);
  handlers.restore();  // a second time: nothing left to put back
  EXPECT_EQ(dispositionOf(SIGUSR1), &recordSignal);

  std::signal(SIGTERM, SIG_DFL);
  {
    platform::SignalHandlers scoped;
    scoped.installEnding(recordSignal);
  }
  EXPECT_EQ(dispositionOf(SIGTERM), SIG_DFL);
}

}  // namespace
