// A front end that shares the program's thread: the waits lend it the
// thread instead of blocking, and the key tests now and then.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/line_input.h"
#include "runtime/delay.h"
#include "runtime/keyboard.h"
#include "runtime/os_services.h"
#include "runtime/test_hooks.h"

namespace {

using runtime::KeyCode;

// The world outside, as the yield sees it: what it was called with, a
// clock it moves, and a key it delivers on a given call.
struct Outside {
  std::vector<std::int64_t> calls;
  std::int64_t now = 1'000'000'000;
  std::int64_t stepPerCall = 0;  // 0: a sleep's yield reaches its deadline
  std::size_t keyOnCall = 0;     // 1-based; 0: never
  KeyCode key{'x', 45};
};
Outside outside;

void recordingYield(std::int64_t until) {
  outside.calls.push_back(until);
  if (until != runtime::os::yieldIfDue && until != runtime::os::untilKeyArrives)
    outside.now = outside.stepPerCall > 0 ? outside.now + outside.stepPerCall : until;
  if (outside.calls.size() == outside.keyOnCall) runtime::keyboard().pushKey(outside.key);
}

class SharedThread : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime::resetRunForTest();
    outside = Outside{};
    runtime::os::setSteadyClockForTest([] { return outside.now; }, nullptr);
    runtime::os::setSharedThreadYield(&recordingYield);
  }
  void TearDown() override {
    runtime::os::setSharedThreadYield(nullptr);
    runtime::os::setSteadyClockForTest(nullptr, nullptr);
    runtime::resetRunForTest();
  }
  static std::size_t count(std::int64_t until) {
    std::size_t n = 0;
    for (std::int64_t call : outside.calls) n += call == until;
    return n;
  }
};

// Without the yield these waits block the only thread for ever.
TEST_F(SharedThread, TheKeyWaitLendsTheThreadUntilAKeyComes) {
  outside.keyOnCall = 6;
  EXPECT_EQ(runtime::keyboard().readKey(), outside.key);
  ASSERT_EQ(outside.calls.size(), 6u);
  // Each round tests the buffer (a due yield) and then waits in the yield.
  EXPECT_EQ(count(runtime::os::untilKeyArrives), 3u);
  EXPECT_EQ(count(runtime::os::yieldIfDue), 3u);

  outside = Outside{};
  outside.keyOnCall = 4;
  console::waitForKey();
  EXPECT_EQ(console::pollKey(), "x");
}

TEST_F(SharedThread, TheKeyWaitEndsTheRunOnAnEndRequestFromTheYield) {
  outside.keyOnCall = 0;
  // The front end's page is closing: it asks for the end from the yield.
  runtime::os::setSharedThreadYield([](std::int64_t until) {
    outside.calls.push_back(until);
    if (until == runtime::os::untilKeyArrives) runtime::os::requestProgramEnd();
  });
  int status = runtime::runProgram([] { runtime::keyboard().waitForKey(); });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(count(runtime::os::untilKeyArrives), 1u);
}

TEST_F(SharedThread, ASleepLendsTheThreadInPiecesToItsDeadline) {
  const std::int64_t start = outside.now, piece = runtime::os::sleepPieceNanoseconds;
  runtime::os::sleepUntil(start + 2 * piece + 7);
  EXPECT_EQ(outside.calls, (std::vector<std::int64_t>{start + piece, start + 2 * piece, start + 2 * piece + 7}));
  EXPECT_EQ(outside.now, start + 2 * piece + 7);

  // A yield that comes back early is asked again until the deadline.
  outside.calls.clear();
  outside.stepPerCall = 3'000'000;
  const std::int64_t from = outside.now;
  runtime::os::sleepUntil(from + 10'000'000);
  EXPECT_EQ(outside.calls.size(), 4u);
  for (std::int64_t call : outside.calls) EXPECT_EQ(call, from + 10'000'000);
  EXPECT_GE(outside.now, from + 10'000'000);
}

// The drawing tests keys after every segment: with a yield each empty test
// reaches it, and a key that arrives in it is the test's answer.
TEST_F(SharedThread, EveryEmptyKeyTestCallsTheYieldAndSeesWhatItDelivered) {
  EXPECT_FALSE(runtime::keyboard().surelyEmpty());
  outside.keyOnCall = 5;
  std::string key;
  std::vector<std::string> answers;
  for (int i = 0; i < 6; ++i) {
    console::pollKey(key);
    answers.push_back(key);
  }
  EXPECT_EQ(answers, (std::vector<std::string>{"", "", "", "", "x", ""}));
  EXPECT_EQ(outside.calls, std::vector<std::int64_t>(6, runtime::os::yieldIfDue));

  // Without it the plain test stays branch-free and calls nothing.
  runtime::os::setSharedThreadYield(nullptr);
  EXPECT_TRUE(runtime::keyboard().surelyEmpty());
  console::pollKey(key);
  EXPECT_EQ(outside.calls.size(), 6u);
}

}  // namespace
