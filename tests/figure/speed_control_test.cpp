// Hot keys, the counted wait and its calibration against the clock. With
// ratio 1.5 and phase 90 the first phase wrap comes at segment 181 and the
// next ones every 240 segments.
#include <gtest/gtest.h>

#include <string>

#include "figure_fixture.h"

namespace figure_testing {
namespace {

constexpr long firstWrap = 181;
constexpr long wrapInterval = 240;

class SpeedControlTest : public FigureFixture {
 protected:
  // Row 22 from column 16: the shown factor and what follows it.
  std::string delayText(int length) const { return textAt(22, 16, length); }
};

struct RecalibrationCase {
  long startClock;  // hundredths since midnight
  long cycle;       // hundredths the first vertical cycle takes
  std::string shown;
  int turnsAfter;  // turns of the wait right after the wrap
};

class RecalibrationTest : public SpeedControlTest, public ::testing::WithParamInterface<RecalibrationCase> {};

TEST_P(RecalibrationTest, FirstWrapScalesTheFactor) {
  const RecalibrationCase& c = GetParam();
  setClockHundredths(c.startClock);
  scriptDialogue("1.5", "90", "2");
  script({Action{[this, &c] { advanceClock(c.cycle); }}, Idle{firstWrap}});
  ASSERT_TRUE(runProgram().scriptEnded);  // the segment after the wrap has waited

  EXPECT_EQ(textAt(22, 1, 15), "Delay Factor = ");
  EXPECT_EQ(delayText(static_cast<int>(c.shown.size()) + 6), c.shown + "      ");
  EXPECT_EQ(st().delayCount, c.turnsAfter);
  EXPECT_GE(st().delayFactor, 1.0f);
  // 180 segments at the start factor 5, then one at the new factor.
  EXPECT_EQ(st().delayTurnsTotal, 180 * 5 + c.turnsAfter);
}

constexpr long noon = 12L * 3600 * 100;
constexpr long midnight = 24L * 3600 * 100;

INSTANTIATE_TEST_SUITE_P(
    Cycles, RecalibrationTest,
    ::testing::Values(RecalibrationCase{noon, 25, " 10 ", 10},  // 5 * 0.5 / 0.25
                      RecalibrationCase{noon, 33, " 7 ", 8},    // 7.62: shown 7, waited 8
                      RecalibrationCase{noon, 500, " 1 ", 1},   // 0.5 would be below the floor
                      RecalibrationCase{noon, 0, " 5 ", 5},     // shorter than the clock sees
                      RecalibrationCase{midnight - 10, 20, " 5 ", 5}),  // across midnight: negative
    [](const ::testing::TestParamInfo<RecalibrationCase>& info) { return "case" + std::to_string(info.index); });

TEST_F(SpeedControlTest, EachCycleIsMeasuredFromThePreviousWrap) {
  scriptDialogue("1.5", "90", "2");
  script({Action{[this] { advanceClock(25); }}, Idle{firstWrap},
          Action{[this] {
            EXPECT_EQ(st().delayFactor, 10.0f);
            advanceClock(100);
          }},
          Idle{wrapInterval - 1}});
  ASSERT_TRUE(runProgram().scriptEnded);

  // 10 * 0.5 / 1.0; the blanks behind it wipe the old "10".
  EXPECT_EQ(st().delayFactor, 5.0f);
  EXPECT_EQ(delayText(25), " 5 " + std::string(22, ' '));
}

TEST_F(SpeedControlTest, UltrafastShowsNoneAndKeepsTheFactorForLater) {
  long turnsAtU = -1;
  scriptDialogue("1.5", "90", "2");
  script({Action{[this] { advanceClock(25); }}, Idle{firstWrap - 1},
          key('u'),  // polled right after the first wrap: factor 10
          Action{[&] { turnsAtU = st().delayTurnsTotal; }},
          Idle{wrapInterval - 1},
          key('m'),  // polled by the segment of the second wrap
          Idle{1}});
  ASSERT_TRUE(runProgram().scriptEnded);

  EXPECT_EQ(delayText(13), " (none)      ");
  EXPECT_EQ(st().delayFactor, 10.0f);
  // The U segment itself still waited (10 turns); none after it until M,
  // then the kept factor again.
  EXPECT_EQ(turnsAtU, 180 * 5 + 10);
  EXPECT_EQ(st().delayTurnsTotal, turnsAtU + 10);
  EXPECT_EQ(st().delayCount, 10);
}

TEST_F(SpeedControlTest, HotKeysSetTheWantedCycleTime) {
  struct Case {
    testing_support::Key key;
    float target;
  };
  const Case cases[] = {
      {key('f'), 0.1f}, {key('U'), 0.0f}, {key('s'), 4.0f},     {key('M'), 0.5f},
      {key('u'), 0.0f}, {key('x'), 0.0f}, {extended(59), 0.0f},  // not hot keys: no change
      {key('F'), 0.1f}, {key('m'), 0.5f}, {key('S'), 4.0f},
  };
  scriptDialogue("1.5", "90", "2");
  for (const Case& c : cases) {
    // Runs at the next segment's poll, after the key was acted on.
    script({c.key, Action{[this, &c] {
              EXPECT_EQ(st().targetCycleSeconds, c.target)
                  << "key " << int(c.key.code.character) << "/" << int(c.key.code.scan);
            }}});
  }
  ASSERT_TRUE(runProgram().scriptEnded);
  EXPECT_EQ(st().targetCycleSeconds, 4.0f);
}

TEST_F(SpeedControlTest, KeyActsOnlyAfterTheWaitOfItsSegment) {
  scriptDialogue("1.5", "90", "2");
  script({key('u'), Idle{5}});  // polled by the first segment
  ASSERT_TRUE(runProgram().scriptEnded);

  EXPECT_EQ(st().delayTurnsTotal, 5);  // that segment's wait, then none
  EXPECT_EQ(st().targetCycleSeconds, 0.0f);
}

}  // namespace
}  // namespace figure_testing
