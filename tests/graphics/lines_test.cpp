#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "graphics_fixture.h"

namespace graphics_test {
namespace {

using graphics::PixelPoint;
using graphics::ScreenMode;

class Lines : public GraphicsFixture {
 protected:
  void SetUp() override {
    GraphicsFixture::SetUp();
    graphics::setScreenMode(ScreenMode::Graphics256);
  }
};

TEST_F(Lines, ProgramWindowMapsCornersCentreAndQuarter) {
  struct Case {
    float x, y;
    PixelPoint pixel;
  };
  const Case cases[] = {
      {-1, -1, {0, 165}},        {1, 1, {319, 0}},    {0, 0, {160, 82}},
      {0.5f, -0.5f, {239, 124}}, {1, -1, {319, 165}}, {-1, 1, {0, 0}},
  };
  for (bool reversedCorners : {false, true}) {
    graphics::setViewport(0, 0, 319, 165);
    if (reversedCorners)
      graphics::setWorldWindow(1, 1, -1, -1);
    else
      graphics::setWorldWindow(-1, -1, 1, 1);
    EXPECT_EQ(graphics::graphicsState().scaleX, 159.5);
    EXPECT_EQ(graphics::graphicsState().scaleY, 82.5);
    for (const Case& c : cases)
      EXPECT_EQ(graphics::mapWorldToPixel(c.x, c.y), c.pixel) << c.x << "," << c.y << " reversed " << reversedCorners;
  }
}

TEST_F(Lines, WithoutWindowAndWithYDown) {
  // No window: rounded (ties to even) offsets from the viewport's corner.
  graphics::setViewport(100, 50, 200, 150);
  EXPECT_EQ(graphics::mapWorldToPixel(10.5f, 2.5f), (PixelPoint{110, 52}));
  EXPECT_EQ(graphics::mapWorldToPixel(-3.5f, 11.5f), (PixelPoint{96, 62}));

  graphics::setViewport(0, 0, 319, 165);
  graphics::setWorldWindow(-1, -1, 1, 1, true);
  EXPECT_EQ(graphics::mapWorldToPixel(-1, -1), (PixelPoint{0, 0}));
  EXPECT_EQ(graphics::mapWorldToPixel(1, 1), (PixelPoint{319, 165}));
  EXPECT_EQ(graphics::mapWorldToPixel(0.5f, -0.5f), (PixelPoint{239, 41}));
}

// Each line drawn alone from plotPoint's start in pixel coordinates (no
// window, whole screen), compared pixel for pixel.
TEST_F(Lines, WalksWriteExactlyTheseRuns) {
  struct Case {
    PixelPoint from, to;
    std::vector<Pixel> pixels;
  };
  const std::vector<Pixel> shallow{{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}};
  const std::vector<Pixel> longer{{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 3}, {7, 3}, {8, 3}};
  const std::vector<Pixel> steep{{5, 0}, {5, 1}, {5, 2}, {6, 3}, {6, 4}, {6, 5},
                                 {6, 6}, {6, 7}, {6, 8}, {6, 9}, {6, 10}};
  const Case cases[] = {
      {{0, 0}, {4, 1}, shallow},
      {{4, 1}, {0, 0}, shallow},
      {{0, 0}, {8, 3}, longer},
      {{8, 3}, {0, 0}, longer},
      {{5, 0}, {6, 10}, steep},
      {{6, 10}, {5, 0}, steep},
      {{7, 7}, {7, 7}, {{7, 7}}},
      {{9, 4}, {5, 4}, {{5, 4}, {6, 4}, {7, 4}, {8, 4}, {9, 4}}},
      {{3, 9}, {3, 6}, {{3, 6}, {3, 7}, {3, 8}, {3, 9}}},
      {{2, 3}, {2, 5}, {{2, 3}, {2, 4}, {2, 5}}},
      {{0, 4}, {4, 0}, {{0, 4}, {1, 3}, {2, 2}, {3, 1}, {4, 0}}},
      {{0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      // Upward and to the left: the walk still starts at the left end.
      {{4, 0}, {0, 1}, {{0, 1}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
  };
  for (const Case& c : cases) {
    graphics::setViewport(0, 0, 319, 199, 0);  // cleared
    graphics::plotPoint(c.from.x, c.from.y, 0);
    graphics::drawLineTo(c.to.x, c.to.y, 5);
    EXPECT_EQ(litPixels(), c.pixels) << c.from.x << "," << c.from.y << " to " << c.to.x << "," << c.to.y;
    EXPECT_EQ(graphics::display().pixel(c.to.x, c.to.y), 5);
    EXPECT_EQ((PixelPoint{graphics::graphicsState().lastX, graphics::graphicsState().lastY}), c.to);
  }
}

// Every line of up to 12 pixels either way, short and long walks alike,
// against the rule: from the left end, the pixel at major offset k has the
// minor offset floor((4km + 3M) / 4M), and nothing else is written.
TEST_F(Lines, EveryLineNearTheStartFollowsTheQuarterPixelRule) {
  const PixelPoint from{100, 100};
  for (int dx = -12; dx <= 12; ++dx) {
    for (int dy = -12; dy <= 12; ++dy) {
      const PixelPoint to{static_cast<std::int16_t>(from.x + dx), static_cast<std::int16_t>(from.y + dy)};
      graphics::setViewport(0, 0, 319, 199, 0);  // cleared
      graphics::plotPoint(from.x, from.y, 0);
      graphics::drawLineTo(to.x, to.y, 5);

      const PixelPoint left = dx < 0 ? to : from;
      const int run = std::abs(dx), rise = (dx < 0 ? -dy : dy), sign = rise < 0 ? -1 : 1;
      const bool xMajor = std::abs(rise) < run;
      const int major = std::max(run, std::abs(rise)), minor = std::min(run, std::abs(rise));
      std::vector<Pixel> expected;
      for (int k = 0; k <= major; ++k) {
        const int step = major == 0 ? 0 : (4 * k * minor + 3 * major) / (4 * major);
        expected.emplace_back(xMajor ? Pixel{left.x + k, left.y + sign * step}
                                     : Pixel{left.x + step, left.y + sign * k});
      }
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(litPixels(), expected) << "to " << dx << "," << dy;
    }
  }
}

TEST_F(Lines, ColourIsTheLowByteAndTheLaterSegmentOwnsTheJoint) {
  graphics::plotPoint(10, 10, 256 + 7);
  EXPECT_EQ(graphics::display().pixel(10, 10), 7);
  graphics::drawLineTo(20, 10, 9);
  graphics::drawLineTo(20, 20, 256);
  EXPECT_EQ(graphics::display().pixel(19, 10), 9);
  EXPECT_EQ(graphics::display().pixel(20, 10), 0);  // 256 writes attribute 0
  graphics::plotPoint(30, 30, -1);
  EXPECT_EQ(graphics::display().pixel(30, 30), 255);
}

TEST_F(Lines, OutsidePointMovesTheLastPointAndTheNextLineIsClipped) {
  graphics::setViewport(10, 10, 20, 20, -1, -1, true);
  graphics::plotPoint(0, 15, 3);
  EXPECT_TRUE(litPixels().empty());
  EXPECT_EQ(graphics::graphicsState().lastX, 0);

  graphics::drawLineTo(15, 15, 3);
  EXPECT_EQ(litPixels(), (std::vector<Pixel>{{10, 15}, {11, 15}, {12, 15}, {13, 15}, {14, 15}, {15, 15}}));

  // Leaves through the right edge at y 18.33, rounded to 18; the last point
  // is the unclipped end.
  graphics::drawLineTo(30, 25, 4);
  std::vector<Pixel> four;
  for (const Pixel& p : litPixels())
    if (graphics::display().pixel(p.first, p.second) == 4) four.push_back(p);
  EXPECT_EQ(four, (std::vector<Pixel>{{15, 15}, {16, 16}, {17, 16}, {18, 17}, {19, 18}, {20, 18}}));
  EXPECT_EQ((PixelPoint{graphics::graphicsState().lastX, graphics::graphicsState().lastY}), (PixelPoint{30, 25}));

  // Wholly outside: nothing drawn, the last point still moves.
  auto before = litPixels();
  graphics::drawLineTo(40, 0, 6);
  EXPECT_EQ(litPixels(), before);
  EXPECT_EQ((PixelPoint{graphics::graphicsState().lastX, graphics::graphicsState().lastY}), (PixelPoint{40, 0}));
}

// The new viewport's centre is the last point; in absolute coordinates it
// lies outside, so the first line is clipped at its start.
TEST_F(Lines, LineFromACentreOutsideAnAbsoluteViewportIsClipped) {
  graphics::setViewport(10, 10, 20, 20, -1, -1, true);
  ASSERT_EQ((PixelPoint{graphics::graphicsState().lastX, graphics::graphicsState().lastY}), (PixelPoint{160, 100}));
  graphics::drawLineTo(15, 15, 3);
  const auto lit = litPixels();
  ASSERT_FALSE(lit.empty());
  for (const Pixel& p : lit) {
    EXPECT_TRUE(p.first >= 10 && p.first <= 20 && p.second >= 10 && p.second <= 20) << p.first << "," << p.second;
  }
  EXPECT_EQ(graphics::display().pixel(15, 15), 3);
  EXPECT_EQ(graphics::display().pixel(20, 18), 3);  // y 17.93 where it enters
}

TEST_F(Lines, ClipIntersectionRoundsHalvesAwayFromZero) {
  graphics::setViewport(10, 10, 100, 100, -1, -1, true);
  struct Case {
    PixelPoint start, end, clippedStart, clippedEnd;
  };
  const Case cases[] = {
      {{9, 10}, {11, 11}, {10, 11}, {11, 11}},     // y 10.5 goes up to 11
      {{9, 11}, {11, 10}, {10, 10}, {11, 10}},     // y 10.5 going down goes to 10
      {{11, 11}, {9, 10}, {11, 11}, {10, 11}},     // the end outside: the same point
      {{50, 5}, {53, 11}, {53, 10}, {53, 11}},     // x 52.5 on the top edge goes to 53
      {{0, 0}, {110, 110}, {10, 10}, {100, 100}},  // through two corners
      {{5, 50}, {105, 60}, {10, 51}, {100, 60}},   // 50.5 -> 51 and 59.53 -> 60
  };
  for (const Case& c : cases) {
    PixelPoint start = c.start, end = c.end;
    ASSERT_TRUE(graphics::clipLine(start, end));
    EXPECT_EQ(start, c.clippedStart) << c.start.x << "," << c.start.y;
    EXPECT_EQ(end, c.clippedEnd) << c.end.x << "," << c.end.y;
  }
  PixelPoint start{0, 0}, end{5, 200};
  EXPECT_FALSE(graphics::clipLine(start, end));
}

// The intersection's divisions stop the run when the quotient could
// overflow 16 bits: 15 significant bits over a divisor of 1 still pass.
TEST_F(Lines, SteepClipWithinTheQuotientLimitPasses) {
  PixelPoint start{-1, -16384}, end{0, 16383};
  EXPECT_FALSE(graphics::clipLine(start, end));  // meets x 0 below the screen
}

TEST_F(Lines, SteepClipBeyondTheQuotientLimitIsOverflow) {
  ErrorStop stop = runToErrorStop([] {
    graphics::plotPoint(-1, -16384, 1);
    graphics::drawLineTo(0, 16384, 1);
  });
  expectReport(stop, "Overflow");
  EXPECT_EQ(stop.biosMode, graphics::biosGraphics256);
}

TEST_F(Lines, WorldPointBeyondTheLongRangeIsOverflow) {
  ErrorStop stop = runToErrorStop([] {
    programScreen();
    graphics::plotPoint(2e7f, 0, 1);
  });
  expectReport(stop, "Overflow");
}

// A caller that maps its points once draws with drawLineToPixel: the same
// pixels and the same last point as drawLineTo of the world points, clipped
// lines included, as long as it maps again when mappingChanges() moves.
TEST_F(Lines, MappedPointsDrawAsTheWorldPointsDo) {
  struct Point {
    float x, y;
  };
  // Inside, out through the top and the right, wholly outside, back in.
  const Point points[] = {{0, 0}, {0.3f, 0.2f}, {0.9f, 1.4f}, {1.5f, 0.5f}, {1.6f, 1.7f}, {-0.4f, -0.8f}, {0.1f, 0.1f}};
  auto drawAll = [&](bool mapped) {
    graphics::setScreenMode(ScreenMode::Graphics256);
    graphics::setViewport(0, 0, 319, 165);
    graphics::setWorldWindow(-1, -1, 1, 1);
    std::int16_t color = 20;
    for (const Point& p : points) {
      if (mapped) {
        const PixelPoint pixel = graphics::mapWorldToPixel(p.x, p.y);
        graphics::drawLineToPixel(pixel.x, pixel.y, color++);
      } else {
        graphics::drawLineTo(p.x, p.y, color++);
      }
    }
    std::vector<int> picture;
    for (const Pixel& lit : litPixels())
      picture.push_back(graphics::display().pixel(lit.first, lit.second) << 20 | lit.first << 10 | lit.second);
    picture.push_back(graphics::graphicsState().lastX);
    picture.push_back(graphics::graphicsState().lastY);
    return picture;
  };
  const std::vector<int> world = drawAll(false);
  graphics::setScreenMode(ScreenMode::Text);
  EXPECT_EQ(drawAll(true), world);
  EXPECT_GT(world.size(), 40u);

  // Every change that may move the mapping moves the count, with a world
  // window or without one (a viewport moves the pixel origin); drawing
  // does not.
  struct Change {
    const char* name;
    bool worldWindow;  // set before the change
    void (*run)();
  };
  const Change changes[] = {
      {"window", true, [] { graphics::setWorldWindow(-0.5f, -0.5f, 0.5f, 0.5f); }},
      {"viewport", true, [] { graphics::setViewport(10, 10, 200, 100); }},
      {"mode", true, [] { graphics::setScreenMode(ScreenMode::Text); }},
      {"first window", false, [] { graphics::setWorldWindow(-0.5f, -0.5f, 0.5f, 0.5f); }},
      {"viewport without a window", false, [] { graphics::setViewport(10, 10, 200, 100); }},
      {"absolute viewport without a window", false, [] { graphics::setViewport(10, 10, 200, 100, -1, -1, true); }},
      {"mode without a window", false, [] { graphics::setScreenMode(ScreenMode::Text); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    graphics::setScreenMode(ScreenMode::Text);
    graphics::setScreenMode(ScreenMode::Graphics256);
    if (change.worldWindow) graphics::setWorldWindow(-1, -1, 1, 1);
    // Without a window points are pixels, moved only by the viewport.
    if (!change.worldWindow) {
      ASSERT_EQ(graphics::mapWorldToPixel(5, 5), (PixelPoint{5, 5}));
    }
    const std::uint32_t before = graphics::mappingChanges();
    graphics::drawLineToPixel(5, 5, 3);
    graphics::drawLineTo(0.5f, 0.5f, 3);
    graphics::plotPoint(0, 0, 3);
    EXPECT_EQ(graphics::mappingChanges(), before);
    change.run();
    EXPECT_NE(graphics::mappingChanges(), before);
  }
}

}  // namespace
}  // namespace graphics_test
