#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "support/program_fixture.h"
#include "runtime/machine.h"

namespace {

using runtime::KeyCode;
using runtime::KeyboardService;

KeyCode numbered(int n) { return KeyCode{static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8)}; }

// A buffer of its own, with no idle handler: nothing is pushed behind its back.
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

class KeysFromAFrontEnd : public testing_support::ProgramFixture {};

// The front end's thread fills the buffer (often full, so keys are retried)
// while the program thread reads; the end request comes after the last key.
TEST_F(KeysFromAFrontEnd, ArriveInOrderAndTheEndRequestFollowsThem) {
  constexpr int total = 2000;
  runtime::keyboard().setIdleHandler(nullptr);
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
