#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "console/line_input.h"
#include "runtime/delay.h"
#include "runtime/keyboard.h"
#include "runtime/os_services.h"
#include "runtime/program_end.h"
#include "runtime/test_hooks.h"
#include "support/program_fixture.h"

namespace {

using runtime::KeyboardService;
using runtime::KeyCode;

KeyCode numbered(int n) { return KeyCode{static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8)}; }

// A buffer of its own, with no front end: nothing is pushed behind its back.
class TypeAhead : public ::testing::Test {
 protected:
  void SetUp() override { runtime::os::resetForTest(); }
  void TearDown() override { runtime::os::resetForTest(); }
  KeyboardService keys;
};

TEST_F(TypeAhead, HoldsFifteenKeysAndDropsTheSixteenthWithABell) {
  for (int n = 1; n <= KeyboardService::capacity; ++n) EXPECT_TRUE(keys.pushKey(numbered(n))) << n;
  std::uint32_t bellsBefore = runtime::os::bellCount();
  EXPECT_FALSE(keys.pushKey(numbered(16)));
  EXPECT_EQ(runtime::os::bellCount() - bellsBefore, 1u);
  for (int n = 1; n <= KeyboardService::capacity; ++n) EXPECT_EQ(keys.readKey(), numbered(n)) << n;
  EXPECT_FALSE(keys.hasKey()) << "the dropped key was stored after all";
}

TEST_F(TypeAhead, KeepsTheOrderWhenTheBufferWrapsAround) {
  int pushed = 0, read = 0;
  // Several laps of the ring, never more than full.
  for (int round = 0; round < 5; ++round) {
    while (pushed - read < KeyboardService::capacity) ASSERT_TRUE(keys.pushKey(numbered(++pushed)));
    for (int n = 0; n < 7; ++n) ASSERT_EQ(keys.readKey(), numbered(++read));
  }
  while (read < pushed) ASSERT_EQ(keys.readKey(), numbered(++read));
  EXPECT_FALSE(keys.hasKey());
}

TEST_F(TypeAhead, PeekLeavesTheKeyAndFlushEmpties) {
  EXPECT_FALSE(keys.peekKey().has_value());
  keys.pushKey({'a', 30});
  keys.pushKey({'b', 48});
  EXPECT_TRUE(keys.hasKey());
  EXPECT_EQ(keys.peekKey(), (KeyCode{'a', 30}));
  EXPECT_EQ(keys.peekKey(), (KeyCode{'a', 30}));
  EXPECT_EQ(keys.readKey(), (KeyCode{'a', 30}));
  keys.flush();
  EXPECT_FALSE(keys.hasKey());
  // After a flush the buffer takes fifteen keys again.
  for (int n = 1; n <= KeyboardService::capacity; ++n) EXPECT_TRUE(keys.pushKey(numbered(n)));
  EXPECT_EQ(keys.readKey(), numbered(1));
}

// While the program reads keys, what the buffer cannot take is held behind
// it and handed on as keys are taken; once reading ends the limit is back.
TEST_F(TypeAhead, HoldsWhatArrivesWhileTheProgramReads) {
  std::uint32_t bellsBefore = runtime::os::bellCount();
  keys.setReading(true);
  for (int n = 1; n <= 300; ++n) ASSERT_TRUE(keys.pushKey(numbered(n))) << n;
  keys.setReading(false);
  // Behind a full buffer, not reading: dropped.
  EXPECT_FALSE(keys.pushKey(numbered(301)));
  EXPECT_EQ(runtime::os::bellCount() - bellsBefore, 1u);
  for (int n = 1; n <= 300; ++n) ASSERT_EQ(keys.readKey(), numbered(n)) << n;
  EXPECT_FALSE(keys.hasKey());
  // Back to fifteen.
  for (int n = 1; n <= 20; ++n) EXPECT_EQ(keys.pushKey(numbered(n)), n <= KeyboardService::capacity) << n;
  EXPECT_EQ(runtime::os::bellCount() - bellsBefore, 6u);
}

TEST_F(TypeAhead, HeldKeysKeepTheirOrderOverManyLapsAndHaveALimit) {
  keys.setReading(true);
  int pushed = 0, read = 0;
  // Past the end of the held ring several times, never more than it holds.
  const int most = KeyboardService::capacity + KeyboardService::heldCapacity;
  for (int round = 0; round < 6; ++round) {
    while (pushed - read < most) ASSERT_TRUE(keys.pushKey(numbered(++pushed)));
    for (int n = 0; n < 1500; ++n) ASSERT_EQ(keys.readKey(), numbered(++read));
  }
  while (pushed - read < most) ASSERT_TRUE(keys.pushKey(numbered(++pushed)));
  std::uint32_t bellsBefore = runtime::os::bellCount();
  EXPECT_FALSE(keys.pushKey(numbered(pushed + 1)));
  EXPECT_EQ(runtime::os::bellCount() - bellsBefore, 1u);
  while (read < pushed) ASSERT_EQ(keys.readKey(), numbered(++read));
  EXPECT_FALSE(keys.hasKey());
}

TEST_F(TypeAhead, FlushDropsTheHeldKeysToo) {
  keys.setReading(true);
  for (int n = 1; n <= 40; ++n) keys.pushKey(numbered(n));
  keys.flush();
  EXPECT_FALSE(keys.hasKey());
  keys.pushKey(numbered(41));
  EXPECT_EQ(keys.readKey(), numbered(41));
  EXPECT_FALSE(keys.hasKey());
}

class KeysFromAFrontEnd : public testing_support::ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    stopScript();
  }
  // The wait ends, the normal way, when a front end asks for the end from
  // its own thread while the program waits.
  void expectAnEndRequestEnds(const std::function<void()>& wait) {
    std::thread frontEnd([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      runtime::os::requestProgramEnd();
    });
    testing_support::RunResult result = run(wait);
    frontEnd.join();
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0);
  }
};

// A paste from the front end's thread while the program reads: nothing
// refused, nothing rung, all in order.
TEST_F(KeysFromAFrontEnd, APasteWhileTheProgramReadsArrivesWhole) {
  constexpr int total = 3000;
  int refused = 0;
  std::vector<KeyCode> received;
  received.reserve(total);
  testing_support::RunResult result = run([&] {
    runtime::ReadingKeys reading;
    std::thread frontEnd([&] {
      for (int n = 0; n < total; ++n)
        if (!runtime::keyboard().pushKey(numbered(n))) ++refused;
    });
    while (received.size() < total) received.push_back(runtime::keyboard().readKey());
    frontEnd.join();
  });
  EXPECT_FALSE(result.exited);
  EXPECT_EQ(refused, 0);
  EXPECT_EQ(bells(), 0u);
  ASSERT_EQ(received.size(), static_cast<std::size_t>(total));
  for (int n = 0; n < total; ++n) ASSERT_EQ(received[n], numbered(n)) << n;
}

// The waits sleep with no time-out: without a wake-up these would hang.
TEST_F(KeysFromAFrontEnd, AnEndRequestWakesEveryWait) {
  const std::function<void()> waits[] = {
      [] { runtime::keyboard().readKey(); },
      [] { runtime::keyboard().waitForKey(); },
      [] { console::waitForKey(); },
  };
  for (const auto& wait : waits) {
    runtime::resetRunForTest();
    expectAnEndRequestEnds(wait);
  }
}

// The drawing's wait gives way to a key from the front end's thread: a wait
// of a minute ends with the key, and one with a key waiting does not start.
TEST_F(KeysFromAFrontEnd, AKeyEndsATimedSleep) {
  constexpr std::int64_t minute = 60'000'000'000;
  const std::int64_t start = runtime::os::steadyNanoseconds();
  std::thread frontEnd([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    runtime::keyboard().pushKey(numbered('s'));
  });
  runtime::os::sleepUntil(start + minute);
  frontEnd.join();
  EXPECT_TRUE(runtime::keyboard().keyWaiting());
  EXPECT_LT(runtime::os::steadyNanoseconds() - start, minute / 2);

  const std::int64_t again = runtime::os::steadyNanoseconds();
  runtime::os::sleepUntil(again + minute);
  EXPECT_LT(runtime::os::steadyNanoseconds() - again, minute / 2);
}

// A redirected standard input that gives nothing yet: a pipe on fd 0.
class RedirectedInput : public KeysFromAFrontEnd {
 protected:
  void SetUp() override {
    KeysFromAFrontEnd::SetUp();
    ASSERT_EQ(pipe(pipe_), 0);
    savedInput_ = dup(STDIN_FILENO);
    ASSERT_GE(savedInput_, 0);
    ASSERT_EQ(dup2(pipe_[0], STDIN_FILENO), STDIN_FILENO);
    environment().useSystemStreams();
    runtime::os::detectStandardStreams();
    ASSERT_FALSE(runtime::os::standardInputIsConsole());
  }
  void TearDown() override {
    dup2(savedInput_, STDIN_FILENO);
    close(savedInput_);
    for (int end : pipe_)
      if (end >= 0) close(end);
    KeysFromAFrontEnd::TearDown();
  }
  void closeWritingEnd() {
    close(pipe_[1]);
    pipe_[1] = -1;
  }
  int pipe_[2] = {-1, -1};
  int savedInput_ = -1;
};

TEST_F(RedirectedInput, AnEndRequestWakesTheWaitForInput) {
  const std::function<void()> waits[] = {
      [] { runtime::os::readStandardInputByte(); },
      [] { console::waitForKey(); },
  };
  for (const auto& wait : waits) {
    runtime::os::resetForTest();
    runtime::resetProgramEnd();
    runtime::os::detectStandardStreams();
    expectAnEndRequestEnds(wait);
  }
}

TEST_F(RedirectedInput, TheWaitEndsWithTheFirstByteOrTheEnd) {
  std::thread writer([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(write(pipe_[1], "7", 1), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    closeWritingEnd();
  });
  int first = 0, second = 0;
  run([&] {
    console::waitForKey();
    first = runtime::os::readStandardInputByte();
    second = runtime::os::readStandardInputByte();
  });
  writer.join();
  EXPECT_EQ(first, '7');
  EXPECT_EQ(second, -1);
}

// The front end's thread fills the buffer (often full, so keys are retried)
// while the program thread reads; the end request comes after the last key.
TEST_F(KeysFromAFrontEnd, ArriveInOrderAndTheEndRequestFollowsThem) {
  constexpr int total = 2000;
  std::thread frontEnd([] {
    for (int n = 0; n < total; ++n) {
      while (!runtime::keyboard().pushKey(numbered(n))) std::this_thread::yield();
      (void)runtime::os::bellCount();
    }
    runtime::os::requestProgramEnd();
  });
  std::vector<KeyCode> received;
  received.reserve(total);
  testing_support::RunResult result = run([&] {
    for (;;) {
      if (received.size() % 3 == 0) runtime::keyboard().peekKey();
      received.push_back(runtime::keyboard().readKey());
    }
  });
  frontEnd.join();
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.status, 0);
  ASSERT_EQ(received.size(), static_cast<std::size_t>(total));
  for (int n = 0; n < total; ++n) ASSERT_EQ(received[n], numbered(n)) << n;
}

}  // namespace
