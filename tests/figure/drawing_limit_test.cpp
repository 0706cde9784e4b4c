// Drawings that end by themselves (the snapshot's cycles, the screen
// saver's next figure) and the saver's random figures.
#include "figure/drawing_limit.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <tuple>
#include <vector>

#include "figure_fixture.h"
#include "graphics/display_adapter.h"
#include "graphics/screen.h"
#include "graphics/test_hooks.h"
#include "runtime/delay.h"

namespace figure_testing {
namespace {

using Pixels = std::array<std::uint8_t, graphics::frameBufferSize>;

class DrawingLimitTest : public FigureFixture {
 protected:
  void TearDown() override {
    environment().setSteadyClock(nullptr, nullptr);
    FigureFixture::TearDown();
  }
  static figure::PresetAnswers answers(float ratio, float phase, std::int16_t period, char speed = 'U') {
    figure::PresetAnswers a;
    a.frequencyRatio = ratio;
    a.initialPhase = phase;
    a.colorCyclePeriod = period;
    a.startSpeed = speed;
    return a;
  }
  // The limited drawing, with room for every key poll it makes.
  bool drawUntil(const figure::PresetAnswers& a, const figure::DrawingLimit& limit) {
    bool drawn = false;
    script(Idle{100'000'000});
    RunResult result = run([&] {
      figure::setPresetAnswers(a);
      drawn = figure::drawFigureUntil(limit);
    });
    EXPECT_FALSE(result.exited || result.scriptEnded);
    return drawn;
  }
  Pixels pixels() const {
    Pixels p{};
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) p[static_cast<std::size_t>(y * 320 + x)] = pixel(x, y);
    return p;
  }
  bool anyPixelInRows(int first, int last) const {
    for (int y = first; y <= last; ++y)
      for (int x = 0; x < 320; ++x)
        if (pixel(x, y) != 0) return true;
    return false;
  }
};

TEST_F(DrawingLimitTest, ClosingCyclesCountAsTheSearchCounts) {
  // clang-format off
  const std::vector<std::tuple<float, std::int16_t, std::int16_t>> cases = {
      {1.0f, 99, 1}, {0.5f, 99, 2}, {0.75f, 99, 4}, {0.2f, 99, 5}, {0.333333f, 99, 3}, {0.0f, 99, 1},
      {0.0101f, 99, 99}, {0.0101f, 98, 0},
      // The search asks at 100 although the 100th turn closes; a longer limit sees it.
      {0.01f, 99, 0}, {0.01f, 200, 100}, {1.618f, 99, 0}, {0.999f, 99, 0}, {1.0f / 7.0f, 200, 7},
  };
  // clang-format on
  for (auto [ratio, limit, cycles] : cases) {
    SCOPED_TRACE(ratio);
    EXPECT_EQ(figure::closingCycles(ratio, limit), cycles);
  }
}

TEST_F(DrawingLimitTest, CyclesGiveThePictureOfTheEndlessDrawingAfterAsManySegments) {
  constexpr int cycles = 3;
  // The figure typed into the dialogue, stopped after its 1080th segment.
  figure::PresetAnswers speed;
  speed.startSpeed = 'U';
  figure::setPresetAnswers(speed);
  scriptDialogue("3.7", "0", "10");
  script(Idle{cycles * 360 - 1});
  ASSERT_TRUE(runProgram().scriptEnded);
  ASSERT_EQ(st().horizontalDegree, 360);
  const Pixels endless = pixels();

  TearDown();
  SetUp();
  ASSERT_TRUE(drawUntil(answers(3.7f, 0.0f, 10), figure::DrawingLimit{.cycles = cycles}));
  EXPECT_EQ(st().horizontalDegree, 360);
  EXPECT_EQ(st().cycleIndex, cycles);
  EXPECT_EQ(st().drawColor, 16);
  EXPECT_TRUE(pixels() == endless) << "the limited drawing differs from the endless one";
}

TEST_F(DrawingLimitTest, OnePeriodDrawsEachColourOnceAtLeastOneCycle) {
  ASSERT_TRUE(drawUntil(answers(1.5f, 90.0f, 2), figure::DrawingLimit{.onePeriod = true}));
  EXPECT_EQ(st().cycleIndex, 2);
  EXPECT_EQ(st().drawColor, 16);
  // Found by the search as A finds it.
  figure::PresetAnswers automatic = answers(0.75f, 0.0f, 1);
  automatic.colorCyclePeriod.reset();
  automatic.automaticPeriod = true;
  ASSERT_TRUE(drawUntil(automatic, figure::DrawingLimit{.onePeriod = true}));
  EXPECT_EQ(st().settings.colorCyclePeriod, 4);
  EXPECT_EQ(st().cycleIndex, 4);
}

TEST_F(DrawingLimitTest, AGivenUpSearchDrawsNothing) {
  figure::PresetAnswers automatic = answers(1.618f, 0.0f, 1);
  automatic.colorCyclePeriod.reset();
  automatic.automaticPeriod = true;
  EXPECT_FALSE(drawUntil(automatic, figure::DrawingLimit{.cycles = 1}));
  EXPECT_NE(graphics::currentScreenMode(), graphics::ScreenMode::Graphics256);
}

TEST_F(DrawingLimitTest, TheNextFigureStartsOnAClearScreen) {
  ASSERT_TRUE(drawUntil(answers(1.0f, 0.0f, 1), figure::DrawingLimit{.cycles = 1}));
  const graphics::PixelPoint centre = graphics::mapWorldToPixel(0.0f, 0.0f);
  EXPECT_NE(pixel(centre.x, centre.y), 0) << "the diagonal crosses the centre";
  // The ellipse passes far from the centre: the diagonal must have gone.
  ASSERT_TRUE(drawUntil(answers(1.0f, 90.0f, 1), figure::DrawingLimit{.cycles = 1}));
  EXPECT_EQ(pixel(centre.x, centre.y), 0);
  EXPECT_EQ(st().cycleIndex, 1);
}

TEST_F(DrawingLimitTest, AMomentEndsTheDrawingEvenInsideALongWait) {
  // Time moves only by the drawing's sleeps (and a nanosecond per look).
  std::int64_t now = 1'000'000'000;
  environment().setSteadyClock([&now] { return ++now; }, [&now](std::int64_t to) { now = std::max(now, to); });
  // Each look at the time of day is a hundredth later: every cycle seems
  // far too short, and within a few wraps a segment waits 4 s, its longest.
  long hundredths = 12L * 3600 * 100;
  environment().setClock([&hundredths] {
    long t = ++hundredths;
    return runtime::TimeOfDay{static_cast<int>(t / 360000), static_cast<int>(t / 6000 % 60),
                              static_cast<int>(t / 100 % 60), static_cast<int>(t % 100)};
  });
  const std::int64_t until = now + 300'000'000;
  // Ratio 360: a phase wrap, and a new factor, every segment.
  ASSERT_TRUE(drawUntil(answers(360.0f, 0.0f, 1, 'S'), figure::DrawingLimit{.untilNanoseconds = until}));
  EXPECT_GE(st().delayFactor, 1'000'000.0f) << "no long wait came up";
  EXPECT_GE(now, until);
  EXPECT_LT(now, until + 1'000'000) << "the wait went on past the moment";
}

TEST_F(DrawingLimitTest, TheSpeedKeyInForceIsTheLastOneChosen) {
  // S pressed during the drawing.
  script({Idle{100}, key('s')});
  ASSERT_TRUE(drawUntil(answers(1.5f, 90.0f, 2, 'U'), figure::DrawingLimit{.cycles = 2}));
  EXPECT_EQ(figure::speedKeyInForce(), 'S');
  ASSERT_TRUE(drawUntil(answers(1.5f, 90.0f, 2, 'F'), figure::DrawingLimit{.cycles = 1}));
  EXPECT_EQ(figure::speedKeyInForce(), 'F');
}

TEST_F(DrawingLimitTest, StatusRowsCanBeLeftOut) {
  figure::PresetAnswers a = answers(1.5f, 90.0f, 2, 'M');
  ASSERT_TRUE(drawUntil(a, figure::DrawingLimit{.cycles = 2}));
  EXPECT_TRUE(anyPixelInRows(166, 199));
  a.showStatusRows = false;
  ASSERT_TRUE(drawUntil(a, figure::DrawingLimit{.cycles = 2}));
  EXPECT_TRUE(anyPixelInRows(0, 165));
  EXPECT_FALSE(anyPixelInRows(166, 199));
}

TEST_F(DrawingLimitTest, RandomFiguresCloseAndRepeatWithTheirSeed) {
  figure::PresetAnswers base;
  base.startSpeed = 'S';
  base.showStatusRows = false;
  std::mt19937 first(42), again(42), other(43);
  std::set<std::tuple<float, float, int>> seen;
  for (int i = 0; i < 50; ++i) {
    figure::PresetAnswers a = figure::randomFigure(first, base);
    figure::PresetAnswers b = figure::randomFigure(again, base);
    ASSERT_TRUE(a.complete());
    EXPECT_EQ(a.frequencyRatio, b.frequencyRatio);
    EXPECT_EQ(a.initialPhase, b.initialPhase);
    EXPECT_EQ(a.colorCyclePeriod, b.colorCyclePeriod);
    EXPECT_GT(*a.frequencyRatio, 0.0f);
    EXPECT_LE(*a.frequencyRatio, 360.0f);
    EXPECT_GE(*a.initialPhase, 0.0f);
    EXPECT_LT(*a.initialPhase, 360.0f);
    // The period is where the figure closes, by the automatic period's rule.
    EXPECT_EQ(*a.colorCyclePeriod, figure::closingCycles(*a.frequencyRatio, 200));
    EXPECT_FALSE(a.automaticPeriod);
    EXPECT_EQ(a.startSpeed, 'S');
    EXPECT_FALSE(a.showStatusRows);
    seen.insert({*a.frequencyRatio, *a.initialPhase, *a.colorCyclePeriod});
    // Closed exactly: after one period the phase is where it started.
    if (i < 5) {
      a.startSpeed = 'U';
      ASSERT_TRUE(drawUntil(a, figure::DrawingLimit{.onePeriod = true}));
      EXPECT_EQ(st().verticalPhase, double{*a.initialPhase}) << *a.frequencyRatio;
    }
  }
  EXPECT_GT(seen.size(), 40u) << "hardly a random sequence";
  figure::PresetAnswers x = figure::randomFigure(first, base), y = figure::randomFigure(other, base);
  EXPECT_FALSE(x.frequencyRatio == y.frequencyRatio && x.initialPhase == y.initialPhase)
      << "another seed, the same figure";
}

}  // namespace
}  // namespace figure_testing
