// The whole picture after thousands of segments of the real drawing loop,
// against a model of the figure written here from the drawing rules alone:
// the table of whole-degree sines, the phase steps and wraps with their
// rounding, the colour order, the mapping onto the viewport, clipping and
// the line walk. Nothing of the program's own arithmetic is used for the
// expected picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "figure/presets.h"
#include "figure_fixture.h"
#include "graphics/display_adapter.h"
#include "graphics/screen.h"
#include "runtime/delay.h"
#include "runtime/keyboard.h"
#include "runtime/os_services.h"

namespace figure_testing {
namespace {

constexpr int width = 320;
constexpr int height = 200;
constexpr int viewportBottom = 165;

// Nearest, ties to even.
long roundHalfEven(double value) {
  double below = std::floor(value);
  double fraction = value - below;  // exact at these magnitudes
  long rounded = static_cast<long>(below);
  if (fraction > 0.5 || (fraction == 0.5 && rounded % 2 != 0)) ++rounded;
  return rounded;
}

// n / d to the nearest integer, halves away from zero.
long divideRoundingAway(long n, long d) {
  if (d < 0) n = -n, d = -d;
  if (n >= 0) return (2 * n + d) / (2 * d);
  return -((-2 * n + d) / (2 * d));
}

struct Window {
  float x1, y1, x2, y2;
  bool yDown;
};

// The program's screen as the drawing rules make it: a 320x200 attribute
// buffer, the viewport 0..319 x 0..165 with its origin at the top left, a
// world window mapped onto it and the last point.
class FigureModel {
 public:
  FigureModel() {
    // One quadrant evaluated, mirrored into the other three; the factor is
    // rounded to single before it is used.
    const float radiansPerDegree = static_cast<float>(std::atan(1.0L) / 45.0L);
    for (int d = 0; d <= 90; ++d) {
      float s = static_cast<float>(std::sin(static_cast<long double>(d) * radiansPerDegree));
      sine_[d] = s;
      sine_[180 - d] = sine_[d];
      sine_[180 + d] = -sine_[d];
      sine_[360 - d] = -sine_[d];
    }
    setWindow({-1, -1, 1, 1, false});
  }

  void setWindow(const Window& w) {
    xMin_ = std::min(w.x1, w.x2);
    xMax_ = std::max(w.x1, w.x2);
    yMin_ = std::min(w.y1, w.y2);
    yMax_ = std::max(w.y1, w.y2);
    yDown_ = w.yDown;
    // Divided with a 64-bit significand, stored as doubles.
    scaleX_ = static_cast<double>((right_ - left_) / (static_cast<long double>(xMax_) - xMin_));
    scaleY_ = static_cast<double>((bottom_ - top_) / (static_cast<long double>(yMax_) - yMin_));
  }

  // The drawing loop: the first point, then `segments` one-degree segments.
  // afterFirst runs once the first segment is drawn.
  void draw(float ratio, float phase, int period, long segments, const std::optional<Window>& afterFirst) {
    double verticalPhase = phase;
    plot(0.0f, sineOfPhase(verticalPhase), 1);
    long drawn = 0;
    for (;;)
      for (int color = 16; color <= 33; ++color)
        for (int cycle = 1; cycle <= period; ++cycle)
          for (int degree = 1; degree <= 360; ++degree) {
            // Formed with a 64-bit significand, stored as a double.
            verticalPhase = static_cast<double>(static_cast<long double>(verticalPhase) + ratio);
            if (verticalPhase > 360.0)
              verticalPhase = static_cast<double>(static_cast<long double>(verticalPhase) - 360.0L);
            lineTo(sine_[degree], sineOfPhase(verticalPhase), color);
            if (++drawn == 1 && afterFirst) setWindow(*afterFirst);
            if (drawn == segments) return;
          }
  }

  std::uint8_t at(int x, int y) const { return pixels_[y * width + x]; }

 private:
  struct Point {
    long x, y;
  };

  float sineOfPhase(double verticalPhase) const {
    long degree = roundHalfEven(verticalPhase);
    EXPECT_TRUE(degree >= 0 && degree <= 360) << verticalPhase;
    return sine_[std::clamp(degree, 0L, 360L)];
  }

  // In double precision, which the mapping needs at the least.
  Point map(float x, float y) const {
    long px = left_ + roundHalfEven((double{x} - xMin_) * scaleX_);
    long py = yDown_ ? top_ + roundHalfEven((double{y} - yMin_) * scaleY_)
                     : top_ - roundHalfEven((double{y} - yMax_) * scaleY_);
    return {px, py};
  }

  bool inside(Point p) const { return p.x >= left_ && p.x <= right_ && p.y >= top_ && p.y <= bottom_; }

  void plot(float x, float y, std::uint8_t color) {
    last_ = map(x, y);
    if (inside(last_)) set(last_.x, last_.y, color);
  }

  void lineTo(float x, float y, std::uint8_t color) {
    Point start = last_, end = map(x, y);
    last_ = end;
    if (clip(start, end)) walk(start, end, color);
  }

  int outCode(Point p) const {
    return (p.x < left_ ? 1 : 0) | (p.x > right_ ? 2 : 0) | (p.y < top_ ? 4 : 0) | (p.y > bottom_ ? 8 : 0);
  }

  // Where the segment from `from` to `to` meets the line a = boundary, as
  // the other coordinate: the whole part of the slope times the run, plus
  // the rest rounded on its own.
  static long meet(long a1, long b1, long a2, long b2, long boundary) {
    long da = a2 - a1, db = b2 - b1, run = boundary - a1;
    long q = db / da;  // toward zero
    long r = db - q * da;
    return b1 + q * run + divideRoundingAway(r * run, da);
  }

  // Cohen-Sutherland: the point outside moves onto the first boundary it is
  // beyond, in the order left, right, top, bottom.
  bool clip(Point& p1, Point& p2) const {
    int c1 = outCode(p1), c2 = outCode(p2);
    for (;;) {
      if ((c1 | c2) == 0) return true;
      if ((c1 & c2) != 0) return false;
      if (c1 == 0) {
        std::swap(p1, p2);
        std::swap(c1, c2);
      }
      // clang-format off
      if (c1 & 1) p1 = {left_, meet(p1.x, p1.y, p2.x, p2.y, left_)};
      else if (c1 & 2) p1 = {right_, meet(p1.x, p1.y, p2.x, p2.y, right_)};
      else if (c1 & 4) p1 = {meet(p1.y, p1.x, p2.y, p2.x, top_), top_};
      else p1 = {meet(p1.y, p1.x, p2.y, p2.x, bottom_), bottom_};
      // clang-format on
      c1 = outCode(p1);
    }
  }

  // From the left end; the pixel at major offset k has minor offset
  // floor((4km + 3M) / 4M): the minor step comes a quarter pixel early.
  void walk(Point a, Point b, std::uint8_t color) {
    if (a.x > b.x) std::swap(a, b);
    const long dx = b.x - a.x, rows = std::labs(b.y - a.y), step = b.y < a.y ? -1 : 1;
    if (rows == 0) {
      for (long x = a.x; x <= b.x; ++x) set(x, a.y, color);
    } else if (rows < dx) {
      for (long k = 0; k <= dx; ++k) set(a.x + k, a.y + step * ((4 * k * rows + 3 * dx) / (4 * dx)), color);
    } else {
      for (long k = 0; k <= rows; ++k) set(a.x + (4 * k * dx + 3 * rows) / (4 * rows), a.y + step * k, color);
    }
  }

  void set(long x, long y, std::uint8_t color) {
    ASSERT_TRUE(x >= left_ && x <= right_ && y >= top_ && y <= bottom_) << x << "," << y;
    pixels_[y * width + x] = color;
  }

  std::array<float, 361> sine_{};
  std::array<std::uint8_t, width * height> pixels_{};
  const long left_ = 0, top_ = 0, right_ = 319, bottom_ = viewportBottom;
  double xMin_ = 0, xMax_ = 0, yMin_ = 0, yMax_ = 0, scaleX_ = 0, scaleY_ = 0;
  bool yDown_ = false;
  Point last_{160, 83};
};

// The 18 hues round the circle, and the one each drawing attribute shows:
// successive attributes lie 7 hues apart.
constexpr std::array<graphics::Rgb6, 18> hueCircle{{
    // clang-format off
    {63, 0, 63}, {63, 0, 48}, {63, 0, 34}, {63, 0, 0},  {63, 30, 0}, {63, 50, 0},
    {63, 63, 0}, {54, 63, 0}, {42, 63, 0}, {0, 63, 0},  {0, 63, 30}, {0, 63, 50},
    {0, 63, 63}, {0, 52, 63}, {0, 32, 63}, {0, 0, 63},  {38, 0, 63}, {48, 0, 63},
    // clang-format on
}};
graphics::Rgb6 drawingColor(int attribute) { return hueCircle[static_cast<std::size_t>(7 * (attribute - 16) % 18)]; }
constexpr graphics::Rgb6 statusTextColor{24, 48, 24};

struct FigureCase {
  const char* name;
  const char* ratio;  // as typed in the dialogue
  const char* phase;
  int period;
  long segments;
  std::optional<Window> zoom;  // set after the first segment
};

void PrintTo(const FigureCase& c, std::ostream* out) {
  *out << c.name << " (ratio " << c.ratio << ", phase " << c.phase << ", period " << c.period << ", " << c.segments
       << " segments)";
}

class WholeFigure : public FigureFixture, public ::testing::WithParamInterface<FigureCase> {};

TEST_P(WholeFigure, PictureMatchesTheDrawingRules) {
  const FigureCase& c = GetParam();
  scriptDialogue(c.ratio, c.phase, std::to_string(c.period));
  if (c.zoom) {
    const Window w = *c.zoom;
    script(Action{[w] { graphics::setWorldWindow(w.x1, w.y1, w.x2, w.y2, w.yDown); }});
  }
  // The script ends at the key poll of the last segment, once it is drawn.
  script(Idle{c.segments - 1});
  RunResult result = runProgram();
  ASSERT_TRUE(result.scriptEnded) << "the program stopped by itself, status " << result.status;
  // Just as many segments as the model draws.
  EXPECT_EQ(st().horizontalDegree, (c.segments - 1) % 360 + 1);
  EXPECT_EQ(st().drawColor, 16 + (c.segments - 1) / (360L * c.period) % 18);

  FigureModel model;
  model.draw(std::strtof(c.ratio, nullptr), std::strtof(c.phase, nullptr), c.period, c.segments, c.zoom);

  long wrong = 0;
  std::ostringstream first;
  for (int y = 0; y <= viewportBottom; ++y)
    for (int x = 0; x < width; ++x)
      if (pixel(x, y) != model.at(x, y) && wrong++ < 8)
        first << " (" << x << "," << y << "): " << int{pixel(x, y)} << " for " << int{model.at(x, y)};
  EXPECT_EQ(wrong, 0) << "pixels differ, the first:" << first.str();

  // Below the viewport only the status text, in its own colour.
  long drawnBelow = 0;
  bool anyText = false;
  for (int y = viewportBottom + 1; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      drawnBelow += pixel(x, y) != 0 && pixel(x, y) != 15;
      anyText = anyText || pixel(x, y) == 15;
    }
  EXPECT_EQ(drawnBelow, 0);
  EXPECT_TRUE(anyText);

  // Every attribute in the picture shows its hue.
  std::array<bool, 256> seen{};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) seen[pixel(x, y)] = true;
  for (int attribute = 16; attribute <= 33; ++attribute) {
    if (!seen[static_cast<std::size_t>(attribute)]) continue;
    EXPECT_EQ(graphics::display().paletteRegister(attribute), drawingColor(attribute)) << attribute;
  }
  EXPECT_EQ(graphics::display().paletteRegister(15), statusTextColor);
}

const FigureCase figureCases[] = {
    // Phases on halves: ties to even, not truncated or rounded up; the
    // colour changes after 720 segments.
    {"HalvesOfADegree", "1.5", "90", 2, 4000, std::nullopt},
    // Every fraction of a degree, a wrap every 97 or 98 segments, and the
    // second colour from segment 3601.
    {"FractionsAndWraps", "3.7", "0", 10, 4000, std::nullopt},
    // The start rounds 359.5 up to 360; the phase reaches exactly 360 without
    // a wrap; all 18 colours, then 16 again.
    {"EighteenColoursAndBack", "0.25", "359.5", 1, 18 * 360 + 300, std::nullopt},
    // A near-closed figure whose phase drifts a little each cycle.
    {"SlowDrift", "2.01", "45.5", 3, 3000, std::nullopt},
    // The window zoomed in after the first segment: the figure overflows the
    // viewport on all four sides and every segment that leaves it is clipped.
    {"ClippedOnAllSides", "2.3", "45", 3, 3000, Window{-0.5f, -0.5f, 0.5f, 0.5f, false}},
    // Off centre, scales that are not whole numbers, y downward.
    {"ClippedOffCentre", "1.1", "30", 1, 3000, Window{-0.9f, 1.1f, 0.6f, -0.2f, true}},
};

INSTANTIATE_TEST_SUITE_P(Cases, WholeFigure, ::testing::ValuesIn(figureCases),
                         [](const ::testing::TestParamInfo<FigureCase>& test) { return std::string(test.param.name); });

// Runs of the drawing with no script at the key poll, at U and at M (where
// the waits sleep on a simulated clock): the picture after them must be the
// model's all the same.
class DrawingWithoutScript : public FigureFixture {
 public:
  void startWith(const FigureCase& c, char speed) {
    stopScript();
    figure::PresetAnswers answers;
    answers.frequencyRatio = std::strtof(c.ratio, nullptr);
    answers.initialPhase = std::strtof(c.phase, nullptr);
    answers.colorCyclePeriod = static_cast<std::int16_t>(c.period);
    answers.startSpeed = speed;
    figure::setPresetAnswers(answers);
    perColour = 360L * c.period;
    rounds = lastPlace = 0;
    if (speed != 'U')
      environment().setSteadyClock([this] { return now; }, [this](std::int64_t until) { now = std::max(now, until); });
  }
  void TearDown() override {
    runtime::os::setSharedThreadYield(nullptr);
    FigureFixture::TearDown();
  }
  // The segments up to the loops' place: the one at hand counted.
  long segmentsSoFar() {
    const figure::FigureState& state = figure::figureState();
    const long place = (state.drawColor - 16) * perColour + (state.cycleIndex - 1) * 360L + state.horizontalDegree;
    if (place < lastPlace) ++rounds;  // back at colour 16
    lastPlace = place;
    return rounds * 18 * perColour + place;
  }
  void expectTheModelsPicture(const FigureCase& c, long segments) {
    FigureModel model;
    model.draw(std::strtof(c.ratio, nullptr), std::strtof(c.phase, nullptr), c.period, segments, std::nullopt);
    long wrong = 0;
    for (int y = 0; y <= viewportBottom; ++y)
      for (int x = 0; x < width; ++x) wrong += pixel(x, y) != model.at(x, y);
    EXPECT_EQ(wrong, 0) << "pixels differ after " << segments << " segments";
  }
  std::int64_t now = 1'000'000'000;
  long perColour = 0, rounds = 0, lastPlace = 0;
};

using SpeedCase = std::tuple<FigureCase, char>;
std::string speedCaseName(const ::testing::TestParamInfo<SpeedCase>& test) {
  return std::string(std::get<0>(test.param).name) + "At" + std::get<1>(test.param);
}

// A front end that shares the thread gets it every so many empty key tests;
// here its yield stops the run after a while. The yield must come every so
// many segments, all along, at every speed.
class QuietDrawing : public DrawingWithoutScript, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(QuietDrawing, PictureMatchesTheDrawingRulesBetweenYields) {
  const auto& [c, speed] = GetParam();
  startWith(c, speed);
  static QuietDrawing* self;
  static std::vector<long> drawnAtYield;
  static long wanted;
  self = this;
  drawnAtYield.clear();
  wanted = c.segments;
  runtime::os::setSharedThreadYield([](std::int64_t until) {
    if (until != runtime::os::yieldIfDue) return;
    // Its line is drawn, its poll under way.
    drawnAtYield.push_back(self->segmentsSoFar());
    if (drawnAtYield.back() >= wanted) throw testing_support::ScriptEnd{};
  });
  RunResult result = runProgram();
  ASSERT_TRUE(result.scriptEnded) << "the program stopped by itself, status " << result.status;
  ASSERT_GE(drawnAtYield.size(), 3u);
  for (std::size_t i = 2; i < drawnAtYield.size(); ++i)
    ASSERT_EQ(drawnAtYield[i] - drawnAtYield[i - 1], runtime::os::emptyTestsPerYield) << "yield " << i;
  if (speed != 'U') {
    EXPECT_GT(now, 1'000'000'000) << "never waited";
  }
  expectTheModelsPicture(c, drawnAtYield.back());
}

// The cases whose window is the program's own.
std::vector<FigureCase> unzoomedCases() {
  std::vector<FigureCase> cases;
  for (const FigureCase& c : figureCases)
    if (!c.zoom) cases.push_back(c);
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, QuietDrawing,
                         ::testing::Combine(::testing::ValuesIn(unzoomedCases()), ::testing::Values('U', 'M')),
                         speedCaseName);

// The desktop's way: nothing shares the thread and no handler stands in for
// the keyboard, so every key test finds it empty and calls nothing. The run
// stops at a phase wrap, from the clock that the wrap reads.
class DesktopDrawing : public DrawingWithoutScript, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(DesktopDrawing, PictureMatchesTheDrawingRulesWithNothingAtTheKeyPoll) {
  // Named apart, not bound: a lambda below captures the case, which clang 14
  // does not allow of a structured binding.
  const FigureCase& c = std::get<0>(GetParam());
  const char speed = std::get<1>(GetParam());
  startWith(c, speed);
  bool started = false;
  long drawn = 0;
  environment().setClock([&] {
    // The first reading is the one before the loop; then each wrap's, where
    // the segment at hand is not drawn yet.
    if (started && (drawn = segmentsSoFar() - 1) >= c.segments) throw testing_support::ScriptEnd{};
    started = true;
    return runtime::TimeOfDay{12, 0, 0, 0};
  });
  RunResult result = runProgram();
  ASSERT_TRUE(result.scriptEnded) << "the program stopped by itself, status " << result.status;
  if (speed != 'U') {
    EXPECT_GT(now, 1'000'000'000) << "never waited";
  }
  expectTheModelsPicture(c, drawn);
}

INSTANTIATE_TEST_SUITE_P(Cases, DesktopDrawing,
                         ::testing::Combine(::testing::Values(figureCases[1], figureCases[3]),
                                            ::testing::Values('U', 'M')),
                         speedCaseName);

}  // namespace
}  // namespace figure_testing
