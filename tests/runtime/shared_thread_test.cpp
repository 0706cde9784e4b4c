// A front end that shares the program's thread: the waits lend it the
// thread instead of blocking, and the key tests now and then.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "console/line_input.h"
#include "graphics/display_adapter.h"
#include "runtime/delay.h"
#include "runtime/keyboard.h"
#include "runtime/os_services.h"
#include "runtime/test_hooks.h"
#include "support/scripted_environment.h"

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
    environment_.setSteadyClock([] { return outside.now; }, nullptr);
    environment_.install();
    runtime::os::setSharedThreadYield(&recordingYield);
  }
  void TearDown() override {
    runtime::os::setSharedThreadYield(nullptr);
    runtime::resetRunForTest();
  }
  testing_support::ScriptedEnvironment environment_;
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

// Polls taken at once by takeQuietPolls and not yet made; -1: none taken.
int quietLeft = -1;

// The drawing tests keys after every segment: with a yield, every so many
// empty tests reach it, and a key that arrives in it is that test's answer.
// The drawing's own loop takes the polls up to the next yield at once, asks
// pollFindsNothing (which calls nothing) when they are used up, and leaves
// to pollKey only the tests it cannot answer. Each way must answer and
// yield on the very tests that pollKey alone does.
TEST_F(SharedThread, EmptyKeyTestsCallTheYieldNowAndThenAndSeeWhatItDelivered) {
  constexpr int every = runtime::os::emptyTestsPerYield;
  struct Poller {
    const char* name;
    void (*poll)(std::string& key);
  };
  const Poller pollers[] = {
      {"pollKey", [](std::string& key) { console::pollKey(key); }},
      {"pollFindsNothing, then pollKey",
       [](std::string& key) {
         const std::size_t before = outside.calls.size();
         const bool nothing = console::pollFindsNothing(key);
         EXPECT_EQ(outside.calls.size(), before) << "pollFindsNothing called the yield";
         if (!nothing) console::pollKey(key);
       }},
      {"takeQuietPolls, then pollFindsNothing, then pollKey",
       [](std::string& key) {
         const std::size_t before = outside.calls.size();
         if (quietLeft < 0) quietLeft = console::takeQuietPolls(key);
         EXPECT_EQ(outside.calls.size(), before) << "takeQuietPolls called the yield";
         if (quietLeft > 0) {
           --quietLeft;
           return;
         }
         if (!console::pollFindsNothing(key)) {
           console::pollKey(key);
           quietLeft = -1;  // the next test takes again, as the drawing does after pollKey
         }
       }},
  };
  for (const Poller& poller : pollers) {
    SCOPED_TRACE(poller.name);
    runtime::resetRunForTest();
    runtime::os::setSharedThreadYield(&recordingYield);
    outside = Outside{};
    quietLeft = -1;
    EXPECT_FALSE(runtime::keyboard().surelyEmpty());
    outside.keyOnCall = 2;
    std::string key = "u";  // the last test's answer, cleared by the next
    std::vector<int> answered, calledAt;
    for (int i = 0; i < 3 * every; ++i) {
      const std::size_t before = outside.calls.size();
      poller.poll(key);
      if (outside.calls.size() != before) calledAt.push_back(i);
      if (!key.empty()) answered.push_back(i);
    }
    ASSERT_EQ(calledAt.size(), 3u);
    EXPECT_LT(calledAt[0], every);
    EXPECT_EQ(calledAt[1] - calledAt[0], every);
    EXPECT_EQ(calledAt[2] - calledAt[1], every);
    EXPECT_EQ(answered, (std::vector<int>{calledAt[1]}));
    EXPECT_EQ(outside.calls, std::vector<std::int64_t>(3, runtime::os::yieldIfDue));

    // Without it the plain test stays branch-free and calls nothing, and no
    // polls can be taken ahead: a key may come at any time.
    runtime::os::setSharedThreadYield(nullptr);
    quietLeft = -1;
    EXPECT_TRUE(runtime::keyboard().surelyEmpty());
    EXPECT_EQ(console::takeQuietPolls(key), 0);
    for (int i = 0; i < 2 * every; ++i) poller.poll(key);
    EXPECT_EQ(outside.calls.size(), 3u);
  }
}

// A key waiting, an end request or an idle handler: pollFindsNothing
// leaves each test to pollKey, and takeQuietPolls takes none.
TEST_F(SharedThread, PollFindsNothingLeavesKeysEndsAndIdleHandlersToPollKey) {
  std::string key;
  console::pollKey(key);  // whatever yield is due now: the next is far off
  EXPECT_TRUE(console::pollFindsNothing(key));
  const int taken = console::takeQuietPolls(key);
  EXPECT_GT(taken, 0);
  console::giveBackQuietPolls(taken);
  runtime::keyboard().pushKey(outside.key);
  EXPECT_FALSE(console::pollFindsNothing(key));
  EXPECT_EQ(console::takeQuietPolls(key), 0);
  console::pollKey(key);
  EXPECT_EQ(key, "x");
  EXPECT_TRUE(console::pollFindsNothing(key));
  EXPECT_TRUE(key.empty());

  runtime::setKeyboardIdleHandler([] {});
  EXPECT_FALSE(console::pollFindsNothing(key));
  EXPECT_EQ(console::takeQuietPolls(key), 0);
  runtime::setKeyboardIdleHandler(nullptr);
  EXPECT_TRUE(console::pollFindsNothing(key));

  // A front end asks for a frame (from its own thread, as a reader that
  // never writes the display): the next poll hands it over.
  std::thread([] { graphics::display().version(); }).join();
  EXPECT_EQ(console::takeQuietPolls(key), 0);
  console::pollKey(key);
  EXPECT_GT(console::takeQuietPolls(key), 0);

  runtime::os::requestProgramEnd();
  EXPECT_FALSE(console::pollFindsNothing(key));
  EXPECT_EQ(console::takeQuietPolls(key), 0);
}

// A test script's idle handler stands for the world at every empty test.
TEST_F(SharedThread, AnIdleHandlerStillRunsAtEveryEmptyTest) {
  int idle = 0;
  runtime::setKeyboardIdleHandler([&idle] { ++idle; });
  for (int i = 0; i < 10; ++i) runtime::keyboard().hasKey();
  EXPECT_EQ(idle, 10);
  EXPECT_EQ(outside.calls.size(), 10u);
}

}  // namespace
