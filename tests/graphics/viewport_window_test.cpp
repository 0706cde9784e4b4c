#include <gtest/gtest.h>

#include <functional>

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

TEST_F(Viewport, IllegalViewportsAndWindows) {
  struct Case {
    const char* what;
    std::function<void()> call;
  };
  const Case cases[] = {
      {"equal x", [] { graphics::setViewport(5, 0, 5, 10); }},
      {"equal y", [] { graphics::setViewport(0, 7, 10, 7); }},
      {"x above 319", [] { graphics::setViewport(0, 0, 320, 10); }},
      {"y above 199", [] { graphics::setViewport(0, 0, 10, 200); }},
      {"negative x", [] { graphics::setViewport(-1, 0, 10, 10); }},
      {"negative y", [] { graphics::setViewport(0, 10, 10, -5); }},
      {"window with equal x", [] { graphics::setWorldWindow(1, -1, 1, 1); }},
      {"window with equal y", [] { graphics::setWorldWindow(-1, 0.5f, 1, 0.5f); }},
  };
  for (const Case& c : cases) {
    SetUp();  // a fresh run each time
    graphics::setWorldWindow(-1, -1, 1, 1);
    ErrorStop stop = runToErrorStop(c.call);
    SCOPED_TRACE(c.what);
    expectReport(stop, "Illegal function call");
    if (std::string(c.what).starts_with("window")) {
      EXPECT_FALSE(stop.state.windowActive);
    }
  }
}

TEST_F(Viewport, DrawingOperationsNeedTheGraphicsMode) {
  struct Case {
    const char* what;
    std::function<void()> call;
  };
  const Case cases[] = {
      {"setViewport", [] { graphics::setViewport(0, 0, 10, 10); }},
      {"setWorldWindow", [] { graphics::setWorldWindow(-1, -1, 1, 1); }},
      {"plotPoint", [] { graphics::plotPoint(0, 0, 1); }},
      {"drawLineTo", [] { graphics::drawLineTo(0, 0, 1); }},
  };
  for (const Case& c : cases) {
    GraphicsFixture::SetUp();  // text mode, as at start
    ErrorStop stop = runToErrorStop(c.call);
    SCOPED_TRACE(c.what);
    expectReport(stop, "Illegal function call");
    EXPECT_EQ(stop.biosMode, graphics::biosText80);
  }
}

}  // namespace
}  // namespace graphics_test
