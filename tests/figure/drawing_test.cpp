// The drawing set-up, the status rows, the palette and the segments.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "figure_fixture.h"
#include "graphics/display_adapter.h"
#include "graphics/palette.h"
#include "runtime/float_unit.h"
#include "runtime/program_end.h"

namespace figure_testing {
namespace {

// A sum as the floating unit forms it, before it is stored.
using runtime::float_unit::roundTo64Bits;

class DrawingTest : public FigureFixture {
 protected:
  struct Box {
    int left = 320, top = 200, right = -1, bottom = -1;
  };
  // Where pixels of the drawing attributes lie.
  Box drawnBox() const {
    Box box;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x)
        if (pixel(x, y) >= 16 && pixel(x, y) <= 33) {
          box.left = std::min(box.left, x);
          box.right = std::max(box.right, x);
          box.top = std::min(box.top, y);
          box.bottom = std::max(box.bottom, y);
        }
    return box;
  }
};

TEST_F(DrawingTest, StatusRowsBelowTheFigure) {
  scriptDialogue("1.5", "90", "2");
  ASSERT_TRUE(runProgram().scriptEnded);  // at the first segment's key poll

  ASSERT_EQ(graphics::display().biosMode(), graphics::biosGraphics256);
  ASSERT_EQ(graphics::display().columns(), 40);
  EXPECT_EQ(textAt(23, 1, 12), "Freq.Ratio =");
  EXPECT_EQ(textAt(23, 13, 5), " 1.5 ");
  EXPECT_EQ(textAt(23, 18, 13), " Init.Phase =");
  EXPECT_EQ(textAt(23, 31, 4), " 90 ");
  EXPECT_EQ(textAt(23, 35, 6), std::string(6, ' '));
  EXPECT_EQ(textAt(24, 1, 12), "ColorCycle =");
  EXPECT_EQ(textAt(24, 13, 3), " 2 ");
  EXPECT_EQ(textAt(24, 16, 13), " (E)nd  . . .");
  EXPECT_EQ(textAt(24, 29, 12), std::string(12, ' '));
  EXPECT_EQ(textAt(22, 1, 15), "Delay Factor = ");
  EXPECT_EQ(textAt(22, 16, 25), std::string(25, ' '));  // no value before the first wrap
  for (int row = 1; row <= 21; ++row) EXPECT_EQ(rowText(row), std::string(40, ' ')) << row;
}

TEST_F(DrawingTest, PaletteGivesTheHueCircleInPermutedOrder) {
  scriptDialogue("1.5", "90", "2");
  ASSERT_TRUE(runProgram().scriptEnded);

  struct Entry {
    int attribute;
    graphics::Rgb6 color;
  };
  // Successive drawing attributes lie 7 places apart on the circle.
  const Entry entries[] = {
      {15, {24, 48, 24}}, {16, {63, 0, 63}}, {17, {54, 63, 0}}, {18, {0, 32, 63}}, {19, {63, 0, 0}},
      {20, {0, 63, 30}},  {21, {48, 0, 63}}, {22, {63, 63, 0}}, {23, {0, 52, 63}}, {24, {63, 0, 34}},
      {25, {0, 63, 0}},   {26, {38, 0, 63}}, {27, {63, 50, 0}}, {28, {0, 63, 63}}, {29, {63, 0, 48}},
      {30, {42, 63, 0}},  {31, {0, 0, 63}},  {32, {63, 30, 0}}, {33, {0, 63, 50}},
  };
  for (const Entry& e : entries) EXPECT_EQ(graphics::display().paletteRegister(e.attribute), e.color) << e.attribute;
  // The others keep the mode's defaults, the first point's colour 1 among them.
  for (int attribute : {0, 1, 14, 34, 255})
    EXPECT_EQ(graphics::display().paletteRegister(attribute), graphics::defaultPalette()[attribute]) << attribute;

  const int order[] = {15, 16, 29, 24, 19, 32, 27, 22, 17, 30, 25, 20, 33, 28, 23, 18, 31, 26, 21};
  for (int i = 15; i <= 33; ++i) EXPECT_EQ(figure::colorOrder(i), order[i - 15]) << i;
}

TEST_F(DrawingTest, FirstSegmentStartsAtTheFirstPoint) {
  scriptDialogue("1.5", "90", "2");
  ASSERT_TRUE(runProgram().scriptEnded);  // one segment drawn

  // From (0, sin 90) to (sin 1, sin 92): pixels 160..162 of row 0.
  for (int x = 160; x <= 162; ++x) EXPECT_EQ(pixel(x, 0), 16) << x;
  EXPECT_EQ(pixel(159, 0), 0);
  EXPECT_EQ(pixel(163, 0), 0);
  EXPECT_EQ(pixel(160, 1), 0);
  EXPECT_EQ(st().verticalPhase, 91.5);
}

TEST_F(DrawingTest, EllipseFillsTheViewportAndSparesTheStatusRows) {
  scriptDialogue("1", "90", "1");
  script(Idle{359});
  ASSERT_TRUE(runProgram().scriptEnded);  // one whole cycle

  Box box = drawnBox();
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.right, 319);
  EXPECT_EQ(box.top, 0);
  EXPECT_EQ(box.bottom, 165);
}

// With ratio 1 and phase 0 the first segment, (0, 0) to (sin 1, sin 1),
// is the only one besides its retrace at 180 degrees to touch (161, 81).
struct ColourCase {
  const char* name;
  const char* period;
  long segments;
  int attribute;
};
void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.name; }

class ColourChange : public DrawingTest, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(ColourChange, AfterThePeriodsCycles) {
  const ColourCase& c = GetParam();
  scriptDialogue("1", "0", c.period);
  script(Idle{c.segments - 1});
  ASSERT_TRUE(runProgram().scriptEnded);
  EXPECT_EQ(pixel(161, 81), c.attribute);
}

INSTANTIATE_TEST_SUITE_P(DrawingTest, ColourChange,
                         ::testing::Values(ColourCase{"Period1LastSegmentOfTheFirstCycle", "1", 360, 16},
                                           ColourCase{"Period1FirstSegmentOfTheSecondCycle", "1", 361, 17},
                                           ColourCase{"Period2LastSegmentOfTheSecondCycle", "2", 720, 16},
                                           ColourCase{"Period2FirstSegmentOfTheThirdCycle", "2", 721, 17},
                                           ColourCase{"LastColour", "1", 18 * 360, 33},
                                           // after 33 the colours start again
                                           ColourCase{"BackToTheFirstColour", "1", 18 * 360 + 1, 16}),
                         [](const auto& test) { return std::string(test.param.name); });

struct RatioZeroCase {
  const char* name;
  const char* phase;
  int row;  // sin of the phase, mapped
};
void PrintTo(const RatioZeroCase& c, std::ostream* os) { *os << c.name; }

class RatioZero : public DrawingTest, public ::testing::WithParamInterface<RatioZeroCase> {};

TEST_P(RatioZero, DrawsAHorizontalLineWithoutWraps) {
  const RatioZeroCase& c = GetParam();
  scriptDialogue("0", c.phase, "1");
  script({Action{[this] { advanceClock(100); }}, Idle{800}});
  ASSERT_TRUE(runProgram().scriptEnded);

  Box box = drawnBox();
  EXPECT_EQ(box.top, c.row);
  EXPECT_EQ(box.bottom, c.row);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.right, 319);
  EXPECT_EQ(textAt(22, 16, 25), std::string(25, ' ')) << "never a delay value";
  EXPECT_EQ(st().delayFactor, 5.0f);
}

INSTANTIATE_TEST_SUITE_P(DrawingTest, RatioZero,
                         ::testing::Values(RatioZeroCase{"Phase30", "30", 41}, RatioZeroCase{"Phase90", "90", 0},
                                           RatioZeroCase{"Phase0", "0", 82}, RatioZeroCase{"Phase360", "360", 82}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(DrawingTest, PhaseOfExactly360DoesNotWrap) {
  // 90 + 180 * 1.5 is exactly 360: the wrap comes one segment later.
  scriptDialogue("1.5", "90", "2");
  script({Idle{179}, Action{[this] {
            EXPECT_EQ(st().verticalPhase, 360.0);
            EXPECT_EQ(textAt(22, 16, 25), std::string(25, ' '));
          }},
          Idle{1}});
  ASSERT_TRUE(runProgram().scriptEnded);

  EXPECT_EQ(st().verticalPhase, 1.5);
  EXPECT_EQ(textAt(22, 16, 3), " 5 ");
}

class EndKey : public DrawingTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(EndKey, EndsTheRunBackInTextMode) {
  const char* end = GetParam();
  scriptDialogue("1.5", "90", "2");
  script({Idle{3}, end});  // polled by the fourth segment
  RunResult result = runProgram();
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(runtime::errorState(), 0);

  const graphics::DisplayAdapter& display = graphics::display();
  EXPECT_EQ(display.biosMode(), graphics::biosText80);
  EXPECT_EQ(display.columns(), 80);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(rowText(row), std::string(80, ' ')) << "row " << row;
    for (int column = 1; column <= 80; ++column) ASSERT_EQ(attributeAt(row, column), 7) << "row " << row;
  }
  EXPECT_EQ(display.cursorRow(), 0);
  EXPECT_EQ(display.cursorColumn(), 0);
  // The wait of the segment during which E was polled still ran.
  EXPECT_EQ(st().delayTurnsTotal, 4 * 5);
}

INSTANTIATE_TEST_SUITE_P(DrawingTest, EndKey, ::testing::Values("E", "e"), [](const auto& test) {
  return std::string(test.param[0] == 'E' ? "Capital" : "Small") + test.param;
});

TEST_F(DrawingTest, StartKeyIsNeverInterpreted) {
  script({"1.5", enter, "90", enter, "S", "2", enter, "E", Idle{3}});
  RunResult result = runProgram();
  EXPECT_TRUE(result.scriptEnded);
  EXPECT_EQ(graphics::display().biosMode(), graphics::biosGraphics256);
}

// The phase is a running sum formed with a 64-bit significand and stored as
// a double, whichever way the loop computes it.
struct PhaseSumCase {
  const char* name;
  float ratio, phase;
};
void PrintTo(const PhaseSumCase& c, std::ostream* os) { *os << c.name; }

class PhaseSum : public DrawingTest, public ::testing::WithParamInterface<PhaseSumCase> {};

TEST_P(PhaseSum, IsTheExtendedRunningSum) {
  const PhaseSumCase& c = GetParam();
  constexpr long segments = 3000;
  script(Idle{segments - 1});
  RunResult result = run([&] {
    st().settings = figure::FigureSettings{c.ratio, c.phase, 1};
    figure::buildSineTable();
    figure::drawFigures();
  });
  ASSERT_TRUE(result.scriptEnded);
  double expected = c.phase;
  for (long k = 0; k < segments; ++k) {
    expected = static_cast<double>(roundTo64Bits(static_cast<long double>(expected) + c.ratio));
    if (expected > 360.0) expected = static_cast<double>(roundTo64Bits(static_cast<long double>(expected) - 360.0L));
  }
  EXPECT_EQ(st().verticalPhase, expected);
}

INSTANTIATE_TEST_SUITE_P(DrawingTest, PhaseSum,
                         ::testing::Values(PhaseSumCase{"Halves", 1.5f, 90.0f},
                                           PhaseSumCase{"RatioWithALongFraction", 3.7f, 0.0f},
                                           PhaseSumCase{"LargestRatioAndPhase", 360.0f, 360.0f},
                                           PhaseSumCase{"TinyRatioInexactDoubleSums", 1e-7f, 300.0f},
                                           PhaseSumCase{"RatioThatRoundsTwice", 0x1p-53f + 0x1p-65f, 1.0f}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(PhaseSumRounding, ExtendedSumDiffersFromAPlainDoubleSum) {
  // Rounded to 64 bits first, 1 + 2^-53 + 2^-65 is a tie that goes to 1; a
  // plain double sum would give 1 + 2^-52.
  EXPECT_EQ(static_cast<double>(roundTo64Bits(static_cast<long double>(1.0) + (0x1p-53f + 0x1p-65f))), 1.0);
}

TEST_F(DrawingTest, PhaseOutsideTheTableStopsInsteadOfReadingPastIt) {
  // The dialogue refuses such entries; set directly, they must not reach
  // outside the sine table.
  script(key(' '));  // the key that ends the error report
  RunResult result = run([this] {
    st().settings = figure::FigureSettings{-1.0f, 0.0f, 1};
    figure::buildSineTable();
    figure::drawFigures();
  });
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(runtime::errorState(), static_cast<std::uint16_t>(runtime::ErrorCode::IllegalFunctionCall));
}

}  // namespace
}  // namespace figure_testing
