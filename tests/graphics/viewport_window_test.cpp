#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "graphics_fixture.h"

namespace graphics_test {
namespace {

using graphics::ScreenMode;

class Viewport : public GraphicsFixture {
 protected:
  void SetUp() override {
    GraphicsFixture::SetUp();
    graphics::setScreenMode(ScreenMode::Graphics256);
  }
  static const graphics::GraphicsState& state() { return graphics::graphicsState(); }
};

TEST_F(Viewport, ProgramViewportAndWindow) {
  graphics::setViewport(0, 0, 319, 165);
  EXPECT_EQ(state().extentX, 319);
  EXPECT_EQ(state().extentY, 165);
  EXPECT_EQ(state().lastX, 160);
  EXPECT_EQ(state().lastY, 83);
  graphics::setWorldWindow(-1, -1, 1, 1);
  EXPECT_EQ(state().lastY, 83);  // the window keeps the last point
  EXPECT_EQ(state().xMin, -1);
  EXPECT_EQ(state().yMax, 1);
  EXPECT_FALSE(state().windowYDown);
}

TEST_F(Viewport, CornersInAnyOrderAndRelativeOrigin) {
  graphics::setViewport(200, 150, 100, 50);
  EXPECT_EQ(state().clipLeft, 100);
  EXPECT_EQ(state().clipTop, 50);
  EXPECT_EQ(state().clipRight, 200);
  EXPECT_EQ(state().clipBottom, 150);
  EXPECT_EQ(state().originX, 100);
  EXPECT_EQ(state().originY, 50);
  EXPECT_EQ(state().lastX, 150);
  EXPECT_EQ(state().lastY, 100);

  graphics::setViewport(10, 20, 30, 41, -1, -1, true);
  EXPECT_EQ(state().originX, 0);
  EXPECT_EQ(state().originY, 0);
  EXPECT_EQ(state().extentX, 319);
  EXPECT_EQ(state().lastX, 160);
  EXPECT_EQ(state().lastY, 100);
}

TEST_F(Viewport, WindowIsRemappedOntoANewViewport) {
  graphics::setWorldWindow(-1, -1, 1, 1);
  EXPECT_EQ(state().scaleY, 99.5);
  graphics::setViewport(0, 0, 319, 165);
  EXPECT_TRUE(state().windowActive);
  EXPECT_EQ(state().scaleY, 82.5);
  EXPECT_EQ(graphics::mapWorldToPixel(-1, -1), (graphics::PixelPoint{0, 165}));
}

TEST_F(Viewport, PixelsStayUnlessFillOrBorderIsGiven) {
  graphics::plotPoint(15, 15, 9);
  graphics::setViewport(10, 10, 20, 20);
  EXPECT_EQ(graphics::display().pixel(15, 15), 9);

  graphics::setViewport(10, 10, 20, 20, 3, 4);
  EXPECT_EQ(graphics::display().pixel(15, 15), 3);
  EXPECT_EQ(graphics::display().pixel(10, 20), 3);
  for (auto [x, y] : {Pixel{9, 9}, Pixel{21, 21}, Pixel{9, 15}, Pixel{15, 21}, Pixel{21, 9}})
    EXPECT_EQ(graphics::display().pixel(x, y), 4) << x << "," << y;
  EXPECT_EQ(graphics::display().pixel(22, 15), 0);
  EXPECT_EQ(graphics::display().pixel(15, 8), 0);

  // A border beyond the screen edge is clipped, not wrapped.
  graphics::setViewport(0, 0, 319, 199, 0, 6);
  EXPECT_TRUE(litPixels().empty());
}

// A call that the current mode or its arguments make illegal.
struct IllegalCall {
  const char* name;
  std::function<void()> call;
  bool window = false;  // a world window call, which leaves none active
};

void PrintTo(const IllegalCall& c, std::ostream* out) { *out << c.name; }

std::string callName(const ::testing::TestParamInfo<IllegalCall>& info) { return info.param.name; }

class IllegalInGraphicsMode : public Viewport, public ::testing::WithParamInterface<IllegalCall> {};

TEST_P(IllegalInGraphicsMode, StopsWithIllegalFunctionCall) {
  graphics::setWorldWindow(-1, -1, 1, 1);
  ErrorStop stop = runToErrorStop(GetParam().call);
  expectReport(stop, "Illegal function call");
  if (GetParam().window) {
    EXPECT_FALSE(stop.state.windowActive);
  }
}

const IllegalCall illegalArguments[] = {
    {"ViewportWithEqualX", [] { graphics::setViewport(5, 0, 5, 10); }},
    {"ViewportWithEqualY", [] { graphics::setViewport(0, 7, 10, 7); }},
    {"ViewportXAbove319", [] { graphics::setViewport(0, 0, 320, 10); }},
    {"ViewportYAbove199", [] { graphics::setViewport(0, 0, 10, 200); }},
    {"ViewportNegativeX", [] { graphics::setViewport(-1, 0, 10, 10); }},
    {"ViewportNegativeY", [] { graphics::setViewport(0, 10, 10, -5); }},
    {"WindowWithEqualX", [] { graphics::setWorldWindow(1, -1, 1, 1); }, true},
    {"WindowWithEqualY", [] { graphics::setWorldWindow(-1, 0.5f, 1, 0.5f); }, true},
};
INSTANTIATE_TEST_SUITE_P(Arguments, IllegalInGraphicsMode, ::testing::ValuesIn(illegalArguments), callName);

// Text mode, as at start.
class IllegalInTextMode : public GraphicsFixture, public ::testing::WithParamInterface<IllegalCall> {};

TEST_P(IllegalInTextMode, StopsWithIllegalFunctionCall) {
  ErrorStop stop = runToErrorStop(GetParam().call);
  expectReport(stop, "Illegal function call");
  EXPECT_EQ(stop.biosMode, graphics::biosText80);
}

const IllegalCall graphicsOperations[] = {
    {"setViewport", [] { graphics::setViewport(0, 0, 10, 10); }},
    {"setWorldWindow", [] { graphics::setWorldWindow(-1, -1, 1, 1); }},
    {"plotPoint", [] { graphics::plotPoint(0, 0, 1); }},
    {"drawLineTo", [] { graphics::drawLineTo(0, 0, 1); }},
};
INSTANTIATE_TEST_SUITE_P(GraphicsOperations, IllegalInTextMode, ::testing::ValuesIn(graphicsOperations), callName);

}  // namespace
}  // namespace graphics_test
