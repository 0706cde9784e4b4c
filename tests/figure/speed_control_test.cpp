// Hot keys, the counted wait and its calibration against the clock. With
// ratio 1.5 and phase 90 the first phase wrap comes at segment 181 and the
// next ones every 240 segments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "figure_fixture.h"
#include "graphics/screen.h"
#include "runtime/delay.h"
#include "runtime/program_end.h"

namespace figure_testing {
namespace {

constexpr long firstWrap = 181;
constexpr long noon = 12L * 3600 * 100;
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

constexpr long midnight = 24L * 3600 * 100;

INSTANTIATE_TEST_SUITE_P(
    Cycles, RecalibrationTest,
    ::testing::Values(RecalibrationCase{noon, 25, " 10 ", 10},          // 5 * 0.5 / 0.25
                      RecalibrationCase{noon, 33, " 7 ", 8},            // 7.62: shown 7, waited 8
                      RecalibrationCase{noon, 500, " 1 ", 1},           // 0.5 would be below the floor
                      RecalibrationCase{noon, 0, " 5 ", 5},             // shorter than the clock sees
                      RecalibrationCase{midnight - 10, 20, " 5 ", 5}),  // across midnight: negative
    [](const ::testing::TestParamInfo<RecalibrationCase>& test) { return "case" + std::to_string(test.index); });

TEST_F(SpeedControlTest, EachCycleIsMeasuredFromThePreviousWrap) {
  scriptDialogue("1.5", "90", "2");
  script({Action{[this] { advanceClock(25); }}, Idle{firstWrap}, Action{[this] {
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
          Action{[&] { turnsAtU = st().delayTurnsTotal; }}, Idle{wrapInterval - 1},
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

TEST_F(SpeedControlTest, NoneIsShownAgainAfterTheDrawingStartsAfresh) {
  // Benchmarks start the drawing many times on one state; here the text
  // mode comes in between, so that the row is cleared.
  auto drawAtU = [this] {
    script({key('u'), Idle{firstWrap}});
    return run([this] {
      graphics::setScreenMode(graphics::ScreenMode::Text);
      st().settings = figure::FigureSettings{1.5f, 90.0f, 2};
      figure::buildSineTable();
      figure::drawFigures();
    });
  };
  for (int start = 1; start <= 2; ++start) {
    ASSERT_TRUE(drawAtU().scriptEnded);
    EXPECT_EQ(delayText(13), " (none)      ") << "start " << start;
  }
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

// The waits on a simulated monotonic clock: a sleep moves it to the
// deadline and `lateWake` beyond; the time of day follows it, so that the
// calibration sees the time that the waits take.
class SleepTest : public SpeedControlTest {
 protected:
  static constexpr std::int64_t microsecond = 1000, millisecond = 1'000'000, second = 1'000'000'000;
  struct Sleep {
    std::int64_t from, until;
  };

  void SetUp() override {
    SpeedControlTest::SetUp();
    now = start;
    lateWake = 0;
    followClock = true;
    clockReads = 0;
    sleeps.clear();
    duringSleep = nullptr;
    followTimeOfDay();
    environment().setSteadyClock(
        [this] {
          ++clockReads;
          return now;
        },
        [this](std::int64_t until) {
          sleeps.push_back({now, until});
          now = std::max(now, until) + lateWake;
          followTimeOfDay();
          if (duringSleep) duringSleep();
        });
  }
  void TearDown() override {
    environment().setSteadyClock(nullptr, nullptr);
    SpeedControlTest::TearDown();
  }
  // From midnight, where a single resolves the hundredths finely.
  void followTimeOfDay() {
    if (followClock) setClockHundredths((now - start) / (10 * millisecond));
  }
  // The drawing itself takes time.
  void stall(std::int64_t nanoseconds) {
    now += nanoseconds;
    followTimeOfDay();
  }
  std::int64_t sleptSince(std::size_t first) const {
    std::int64_t total = 0;
    for (std::size_t i = first; i < sleeps.size(); ++i) total += sleeps[i].until - sleeps[i].from;
    return total;
  }

  static constexpr std::int64_t start = 1000 * second;
  std::int64_t now = start;
  std::int64_t lateWake = 0;
  bool followClock = true;
  long clockReads = 0;
  std::vector<Sleep> sleeps;
  std::function<void()> duringSleep;
};

TEST_F(SleepTest, WaitsAddUpWithoutDriftThoughEverySleepWakesLate) {
  lateWake = 300 * microsecond;
  std::int64_t atWrap = 0, deadlineAtWrap = 0;
  std::int64_t turnsAtWrap = 0;
  scriptDialogue("1.5", "90", "2");
  // The first cycle reads as 0.01 s: factor 5 * 0.5 / 0.01 = 250 turns,
  // 250 us per segment, a sleep every four segments.
  script({Action{[this] { setClockHundredths(1); }}, Idle{firstWrap}, Action{[&] {
            atWrap = now;
            deadlineAtWrap = st().delayDeadline;
            turnsAtWrap = st().delayTurnsTotal;
          }},
          Idle{200}});
  ASSERT_TRUE(runProgram().scriptEnded);

  ASSERT_EQ(st().delayFactor, 250.0f);
  EXPECT_EQ(st().delayTurnsTotal - turnsAtWrap, 200 * 250);
  // The deadline moved by exactly the turns, and the clock kept up with it
  // within a sleep's worth: 200 segments took 200 * 250 us, not 300 us more
  // for each of the sleeps.
  EXPECT_EQ(st().delayDeadline - deadlineAtWrap, 200 * 250 * microsecond);
  EXPECT_GE(now, st().delayDeadline - figure::shortestSleepNanoseconds);
  EXPECT_LE(now, st().delayDeadline + lateWake);
  EXPECT_NEAR(static_cast<double>(now - atWrap), 200 * 250 * microsecond, static_cast<double>(millisecond));
  for (const Sleep& sleep : sleeps) EXPECT_GE(sleep.until - sleep.from, figure::shortestSleepNanoseconds - lateWake);
}

TEST_F(SleepTest, AStallIsMadeUpOnlyUpToTheLargestLag) {
  std::size_t sleepsBefore = 0;
  std::int64_t afterStall = 0;
  scriptDialogue("1.5", "90", "2");
  script({Action{[this] { stall(10 * millisecond); }}, Idle{firstWrap + 10}, Action{[&] {
            ASSERT_EQ(st().delayFactor, 250.0f);
            stall(second);  // the machine was busy for a second
            afterStall = now;
            sleepsBefore = sleeps.size();
          }},
          Idle{99}});
  ASSERT_TRUE(runProgram().scriptEnded);

  // 100 segments of 250 us after the stall: 10 ms of them made up by not
  // sleeping, the rest waited; the second itself is not raced back.
  const std::int64_t waited = 100 * 250 * microsecond - figure::largestLagNanoseconds;
  EXPECT_NEAR(static_cast<double>(sleptSince(sleepsBefore)), waited, static_cast<double>(millisecond));
  EXPECT_NEAR(static_cast<double>(now - afterStall), waited, static_cast<double>(millisecond));
}

TEST_F(SleepTest, UltrafastNeitherSleepsNorReadsTheClock) {
  long readsAtU = -1;
  std::size_t sleepsAtU = 0;
  scriptDialogue("1.5", "90", "2");
  script({Action{[this] { setClockHundredths(1); }}, Idle{firstWrap + 20}, key('u'), Idle{1}, Action{[&] {
            readsAtU = clockReads;
            sleepsAtU = sleeps.size();
          }},
          Idle{1000}});
  ASSERT_TRUE(runProgram().scriptEnded);

  EXPECT_GT(sleepsAtU, 0u);
  EXPECT_EQ(clockReads, readsAtU);
  EXPECT_EQ(sleeps.size(), sleepsAtU);
}

// Ratio 360 wraps at every segment; at S the wait of a segment is the whole
// wanted cycle. Before the turns were slept, the factor ran past the 32-bit
// count within seconds and the run stopped with "Overflow".
TEST_F(SleepTest, SlowAtRatio360SettlesAtFourSecondsAndNeverOverflows) {
  std::int64_t nearTheEnd = 0;
  script({"360", enter, "360", enter, "S", "1", enter, key('x'), key('s'), Idle{2990},
          Action{[&] { nearTheEnd = now; }}, Idle{10}});
  ASSERT_TRUE(runProgram().scriptEnded);
  EXPECT_EQ(runtime::errorState(), 0);
  EXPECT_EQ(st().delayFactor, 4'000'000.0f);
  EXPECT_EQ(delayText(15), " 4000000       ");
  // The last segments took the wanted four seconds each.
  EXPECT_NEAR(static_cast<double>(now - nearTheEnd), 10 * 4.0 * second, 0.1 * second);
}

TEST_F(SleepTest, ClockThatSeesTooShortCyclesCannotDriveTheFactorPastTheCount) {
  // Every cycle reads as 0.01 s whatever it took: each wrap at S would
  // multiply the factor by 400, past 2^31 at the fourth.
  followClock = false;
  script({"360", enter, "360", enter, "S", "1", enter, key('x'), key('s')});
  for (int segment = 0; segment < 10; ++segment) script({Action{[this] { advanceClock(1); }}, Idle{1}});
  ASSERT_TRUE(runProgram().scriptEnded);
  EXPECT_EQ(runtime::errorState(), 0);
  EXPECT_EQ(st().delayFactor, 4'000'000.0f);
  EXPECT_EQ(st().delayCount, 4'000'000);
  EXPECT_EQ(delayText(15), " 4000000       ");
}

TEST_F(SleepTest, LongWaitSleepsInPiecesAndEndsSoonAfterAnEndRequest) {
  std::int64_t requestedAt = -1;
  int piecesOfLongSleeps = 0;
  duringSleep = [&] {
    if (sleeps.back().until - sleeps.back().from == runtime::os::sleepPieceNanoseconds) ++piecesOfLongSleeps;
    // Ten pieces into a wait of four seconds, the window is closed.
    if (piecesOfLongSleeps == 30 && requestedAt < 0) {
      requestedAt = now;
      runtime::os::requestProgramEnd();
    }
  };
  script({"360", enter, "360", enter, "S", "1", enter, key('x'), key('s'), Idle{1000000}});
  RunResult result = runProgram();

  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.status, 0);
  ASSERT_GE(requestedAt, 0);
  EXPECT_LE(now - requestedAt, runtime::os::sleepPieceNanoseconds);
  for (const Sleep& sleep : sleeps) EXPECT_LE(sleep.until - sleep.from, runtime::os::sleepPieceNanoseconds);
}

// At S one vertical cycle takes 4 s; at ratio 360 that is the wait of every
// segment. A key typed half a second into such a wait ends it, and the next
// segment polls it: a hot key is acted on at once, with no wait before it;
// any other key waits its segment's time as usual. The factor after the cut
// cycle is the one the new speed needs, so the segments after it take just
// their share of the new cycle time.
struct LongWaitCase {
  const char* name;
  const char* ratio;
  std::uint8_t key;
  float target;  // after the key; negative: the run ends
  long waits;    // segment waits after the key, at the new speed
};
void PrintTo(const LongWaitCase& c, std::ostream* os) { *os << c.name; }

class LongWait : public SleepTest, public ::testing::WithParamInterface<LongWaitCase> {};

TEST_P(LongWait, KeyEndsTheWaitAndTheNextCycleTakesTheNewTime) {
  const LongWaitCase& c = GetParam();
  const double segmentsPerCycle = 360.0 / std::strtod(c.ratio, nullptr);
  const bool hot = std::string_view("UFMSEufmse").find(static_cast<char>(c.key)) != std::string_view::npos;
  bool armed = false;
  std::int64_t pushedAt = -1, waitStart = 0;
  std::size_t piecesOfWait = 0;
  runtime::Single factorBefore = 0;
  duringSleep = [&] {
    if (!armed || pushedAt >= 0) return;
    if (piecesOfWait++ == 0) waitStart = sleeps.back().from;
    // Ten pieces (half a second) into the wait.
    if (piecesOfWait == 10) {
      pushedAt = now;
      runtime::keyboard().pushKey({c.key, 0});
    }
  };
  // The script ends at the poll of the segment after the last wait; the
  // key's own poll finds the key, not an empty keyboard.
  script({c.ratio, enter, "360", enter, "S", "1", enter, key('x'), key('s'), Idle{3000}, Action{[&] {
            armed = true;
            factorBefore = st().delayFactor;
          }},
          Idle{c.waits + (hot ? 1 : 0)}});
  RunResult result = runProgram();

  ASSERT_GE(pushedAt, 0);
  // Settled at the wanted 4 s a cycle.
  const double settled = 4'000'000 / segmentsPerCycle;
  EXPECT_NEAR(factorBefore, settled, settled * 1e-3);
  EXPECT_EQ(pushedAt - waitStart, 10 * runtime::os::sleepPieceNanoseconds);
  if (c.target < 0) {
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(now, pushedAt);
    return;
  }
  ASSERT_TRUE(result.scriptEnded);
  EXPECT_EQ(st().targetCycleSeconds, c.target);
  // Nothing of the cut wait, then the waits at the new speed: none at the
  // old factor, nor at one that the cut cycle set.
  const double expected = static_cast<double>(c.waits) * c.target / segmentsPerCycle;
  EXPECT_NEAR(static_cast<double>(now - pushedAt) / second, expected, 0.002);
  const double factor = c.target > 0 ? c.target * 1'000'000 / segmentsPerCycle : factorBefore;
  EXPECT_NEAR(st().delayFactor, factor, factor * 1e-3);
}

INSTANTIATE_TEST_SUITE_P(SleepTest, LongWait,
                         ::testing::Values(LongWaitCase{"EndAtRatio360", "360", 'e', -1, 0},
                                           LongWaitCase{"UltrafastAtRatio360", "360", 'u', 0.0f, 3},
                                           LongWaitCase{"FastAtRatio360", "360", 'f', 0.1f, 3},
                                           LongWaitCase{"MediumAtRatio360", "360", 'M', 0.5f, 3},
                                           LongWaitCase{"SlowAgainAtRatio360", "360", 'S', 4.0f, 2},
                                           LongWaitCase{"FastAtRatio90", "90", 'f', 0.1f, 12},
                                           LongWaitCase{"MediumAtRatio90", "90", 'm', 0.5f, 12},
                                           // Not a hot key: the speed stays, and so does the factor.
                                           LongWaitCase{"OtherKeyAtRatio360", "360", 'x', 4.0f, 2},
                                           LongWaitCase{"OtherKeyAtRatio90", "90", 'x', 4.0f, 6}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace figure_testing
