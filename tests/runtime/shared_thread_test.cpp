// A front end that shares the program's thread: the waits lend it the
// thread instead of blocking, and the key tests now and then.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "console/line_input.h"
#include "graphics/display_adapter.h"
#include "platform/headless/headless_front_end.h"
#include "runtime/delay.h"
#include "runtime/keyboard.h"
#include "runtime/os_services.h"
#include "runtime/program_end.h"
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

// The drawing tests keys after every segment: with a yield, every so many
// empty tests reach it, and a key that arrives in it is that test's answer.
// A frame that a front end asks for meanwhile is handed over by the poll,
// which still counts as one test.
TEST_F(SharedThread, EmptyKeyTestsCallTheYieldNowAndThenAndSeeWhatItDelivered) {
  constexpr int every = runtime::os::emptyTestsPerYield;
  outside.keyOnCall = 2;
  std::string key = "u";  // the last test's answer, cleared by the next
  std::vector<int> answered, calledAt;
  for (int i = 0; i < 3 * every; ++i) {
    // From the front end's own thread, as a reader that never writes.
    if (i % 700 == 350) std::thread([] { graphics::display().version(); }).join();
    const bool frameWanted = graphics::display().frameWanted();
    const std::size_t before = outside.calls.size();
    console::pollKey(key);
    if (frameWanted) {
      EXPECT_FALSE(graphics::display().frameWanted()) << "test " << i;
    }
    if (outside.calls.size() != before) calledAt.push_back(i);
    if (!key.empty()) answered.push_back(i);
  }
  ASSERT_EQ(calledAt.size(), 3u);
  EXPECT_LT(calledAt[0], every);
  EXPECT_EQ(calledAt[1] - calledAt[0], every);
  EXPECT_EQ(calledAt[2] - calledAt[1], every);
  EXPECT_EQ(answered, (std::vector<int>{calledAt[1]}));
  EXPECT_EQ(outside.calls, std::vector<std::int64_t>(3, runtime::os::yieldIfDue));
  EXPECT_EQ(key, "");

  // Without it the test calls nothing: a key may come at any time, and is
  // the next test's answer.
  runtime::os::setSharedThreadYield(nullptr);
  for (int i = 0; i < 2 * every; ++i) console::pollKey(key);
  EXPECT_EQ(outside.calls.size(), 3u);
  EXPECT_EQ(key, "");
  runtime::keyboard().pushKey(outside.key);
  console::pollKey(key);
  EXPECT_EQ(key, "x");
}

// The headless front end, which a test's script plays, takes its turn at
// every empty test; what it pushes is that test's answer.
TEST_F(SharedThread, TheHeadlessFrontEndHasEveryEmptyTest) {
  int idle = 0;
  platform::headless::HeadlessFrontEnd frontEnd(environment_, [&idle] {
    if (++idle == 7) runtime::keyboard().pushKey({'k', 37});
  });
  std::string key;
  std::vector<int> answered;
  for (int i = 0; i < 10; ++i) {
    console::pollKey(key);
    if (!key.empty()) answered.push_back(i);
  }
  EXPECT_EQ(idle, 10);
  EXPECT_EQ(answered, std::vector<int>{6});
}

// Its run has the standard streams of its world: an error stop waits for a
// key only on the console both ways. Once it is gone, the system's world and
// the blocking waits are back.
TEST_F(SharedThread, AHeadlessRunHasTheStandardStreamsOfItsWorld) {
  struct Case {
    bool inputIsConsole, outputIsConsole, waitsForAKey;
  };
  const Case cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.inputIsConsole) + "/" + std::to_string(c.outputIsConsole));
    runtime::resetRunForTest();
    testing_support::ScriptedEnvironment world;
    world.setStandardStreams(c.inputIsConsole, c.outputIsConsole);
    int idle = 0;
    {
      platform::headless::HeadlessFrontEnd frontEnd(world, [&idle] {
        ++idle;
        runtime::keyboard().pushKey({'k', 37});
      });
      EXPECT_EQ(&runtime::environment(), &world);
      EXPECT_EQ(frontEnd.run([] { runtime::raiseRunTimeError(runtime::ErrorCode::Overflow); }), 1);
      EXPECT_EQ(runtime::os::standardInputIsConsole(), c.inputIsConsole);
      EXPECT_EQ(runtime::os::standardOutputIsConsole(), c.outputIsConsole);
    }
    EXPECT_EQ(idle > 0, c.waitsForAKey);
    EXPECT_FALSE(runtime::keyboard().keyWaiting()) << "the key wait left its key";
    EXPECT_EQ(&runtime::environment(), &runtime::systemEnvironment());
    // (Redirected, the poll would read the test program's own input.)
    if (c.inputIsConsole) {
      const int idleBefore = idle;
      for (int i = 0; i < 10; ++i) console::pollKey();
      EXPECT_EQ(idle, idleBefore);
    }
  }
}

}  // namespace
