#include <gtest/gtest.h>

#include <string>

#include "graphics/palette.h"
#include "graphics/test_hooks.h"
#include "graphics_fixture.h"
#include "runtime/program_end.h"

namespace graphics_test {
namespace {

using graphics::ScreenMode;

class ScreenModes : public GraphicsFixture {
 protected:
  static graphics::DisplayAdapter& d() { return graphics::display(); }
};

TEST_F(ScreenModes, StartUpAdoptsTheTextScreenAndResetsTheConsole) {
  graphics::adoptStartupMode();
  EXPECT_EQ(consoleResets(), (std::vector<ConsoleResetCall>{{80, 25, ScreenMode::Text}}));
  EXPECT_EQ(graphics::currentScreenMode(), ScreenMode::Text);
  EXPECT_EQ(graphics::currentModeDescriptor().columns, 80);
  EXPECT_FALSE(graphics::screenUsed());
}

TEST_F(ScreenModes, TextAtStartChangesNothingButHidesTheCursor) {
  d().putCell(4, 10, 'X', 0x1E);
  d().setCursorPosition(3, 7);
  graphics::setScreenMode(ScreenMode::Text);
  EXPECT_TRUE(graphics::screenUsed());
  EXPECT_EQ(d().biosMode(), graphics::biosText80);
  EXPECT_EQ(d().cellCharacter(4, 10), 'X');
  EXPECT_EQ(d().cellAttribute(4, 10), 0x1E);
  EXPECT_EQ(d().cursorRow(), 3);
  EXPECT_EQ(d().cursorColumn(), 7);
  EXPECT_TRUE(d().cursorShape().hidden());
  EXPECT_TRUE(consoleResets().empty());
}

TEST_F(ScreenModes, PromptOnTheLastRowIsScrolledUpAtTheFirstOperation) {
  d().putCell(23, 0, 'A', 0x07);
  d().putCell(24, 0, 'P', 0x07);
  d().setCursorPosition(24, 2);
  graphics::adoptStartupMode();
  graphics::setScreenMode(ScreenMode::Text);
  EXPECT_EQ(d().cellCharacter(22, 0), 'A');
  EXPECT_EQ(d().cellCharacter(23, 0), ' ');
  EXPECT_EQ(d().cellCharacter(24, 0), 'P');
  EXPECT_EQ(d().cursorRow(), 23);
  EXPECT_EQ(d().cursorColumn(), 2);
}

TEST_F(ScreenModes, SwitchToGraphicsClearsAndResetsEverything) {
  d().storePixel(1234, 9);
  graphics::setScreenMode(ScreenMode::Graphics256);
  EXPECT_EQ(d().biosMode(), graphics::biosGraphics256);
  EXPECT_EQ(d().columns(), 40);
  EXPECT_TRUE(litPixels().empty());
  const auto& state = graphics::graphicsState();
  EXPECT_EQ(state.lastX, 160);
  EXPECT_EQ(state.lastY, 100);
  EXPECT_EQ(state.clipRight, 319);
  EXPECT_EQ(state.clipBottom, 199);
  EXPECT_FALSE(state.windowActive);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(d().paletteRegister(i), graphics::defaultPalette()[i]) << i;
  EXPECT_EQ(consoleResets(), (std::vector<ConsoleResetCall>{{40, 25, ScreenMode::Graphics256}}));
}

TEST_F(ScreenModes, GraphicsTwiceKeepsPaletteViewportAndPicture) {
  programScreen();
  graphics::setPaletteEntry(20, 1 + 256 * 2 + 65536 * 3);
  graphics::plotPoint(0, 0, 20);
  consoleResets().clear();

  graphics::setScreenMode(ScreenMode::Graphics256);
  EXPECT_EQ(d().paletteRegister(20), (graphics::Rgb6{1, 2, 3}));
  EXPECT_EQ(d().pixel(160, 82), 20);
  EXPECT_EQ(graphics::graphicsState().clipBottom, 165);
  EXPECT_TRUE(graphics::graphicsState().windowActive);
  EXPECT_TRUE(consoleResets().empty());
}

// Text after the graphics mode keeps its 40 columns (BIOS mode 1); the end
// of the run still returns to the 80 columns found at start.
TEST_F(ScreenModes, TextAfterGraphicsKeepsFortyColumns) {
  programScreen();
  graphics::setScreenMode(ScreenMode::Text);
  EXPECT_EQ(d().biosMode(), 1);
  EXPECT_EQ(d().columns(), 40);
  EXPECT_EQ(consoleResets().back(), (ConsoleResetCall{40, 25, ScreenMode::Text}));

  // Back in graphics: the viewport and window of before are gone.
  graphics::setScreenMode(ScreenMode::Graphics256);
  EXPECT_EQ(graphics::graphicsState().clipBottom, 199);
  EXPECT_EQ(graphics::graphicsState().lastY, 100);
  EXPECT_FALSE(graphics::graphicsState().windowActive);

  graphics::restoreStartupMode();
  EXPECT_EQ(d().biosMode(), graphics::biosText80);
  EXPECT_EQ(d().columns(), 80);
}

class UnsupportedModes : public ScreenModes, public ::testing::WithParamInterface<int> {};

TEST_P(UnsupportedModes, AreIllegalAndChangeNothing) {
  const int mode = GetParam();
  ErrorStop stop = runToErrorStop([mode] { graphics::setScreenMode(static_cast<ScreenMode>(mode)); });
  expectReport(stop, "Illegal function call");
  EXPECT_EQ(stop.biosMode, graphics::biosText80);
}

INSTANTIATE_TEST_SUITE_P(ScreenModes, UnsupportedModes, ::testing::Values(14, 1, 12, 255),
                         [](const auto& test) { return "Mode" + std::to_string(test.param); });

TEST_F(ScreenModes, EndOfRunGivesBackTheStartUpScreen) {
  graphics::CursorShape atStart{2, 5};
  d().setCursorShape(atStart);
  graphics::adoptStartupMode();
  programScreen();
  graphics::drawLineTo(1, 1, 20);
  auto result = run([] { runtime::endProgram(); });
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(d().biosMode(), graphics::biosText80);
  EXPECT_EQ(d().columns(), 80);
  EXPECT_EQ(d().cellAttribute(0, 0), 0x07);
  EXPECT_EQ(d().cursorShape(), atStart);
  EXPECT_EQ(graphics::currentScreenMode(), ScreenMode::Text);
}

TEST_F(ScreenModes, EndOfRunWithoutScreenOperationLeavesTheDisplay) {
  d().putCell(2, 2, 'Q', 0x4F);
  auto result = run([] { runtime::endProgram(); });
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(d().cellCharacter(2, 2), 'Q');
  EXPECT_FALSE(d().cursorShape().hidden());
}

TEST_F(ScreenModes, ErrorReportInGraphicsModeThenTextAgain) {
  ErrorStop stop = runToErrorStop([] {
    graphics::setScreenMode(ScreenMode::Graphics256);
    graphics::setViewport(0, 0, 0, 10);
  });
  expectReport(stop, "Illegal function call");
  EXPECT_EQ(stop.biosMode, graphics::biosGraphics256);
  EXPECT_EQ(d().biosMode(), graphics::biosText80);
}

}  // namespace
}  // namespace graphics_test
