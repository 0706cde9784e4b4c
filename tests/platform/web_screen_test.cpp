// The page's canvas bytes: the window's picture of the model, R G B A in
// memory order, and after the first frame only the rows that changed.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "graphics/display_adapter.h"
#include "platform/picture/picture.h"
#include "platform/web/web_screen.h"

namespace {

using platform::web::WebScreen;
namespace window = platform::window;

class WebScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display().setMode(graphics::biosText80);
    display().setCursorShape(graphics::hiddenCursor);
  }
  static graphics::DisplayAdapter& display() { return graphics::display(); }

  // The bytes the canvas must hold: the window's own picture of the model.
  void expectCanvasShowsTheModel(std::int64_t ms) {
    auto snapshot = std::make_unique<graphics::DisplaySnapshot>();
    display().snapshot(*snapshot);
    window::Picture reference;
    window::renderPicture(*snapshot, window::blinkPhaseAt(ms), reference);
    ASSERT_EQ(screen.width(), reference.width);
    ASSERT_EQ(screen.height(), reference.height);
    for (int i = 0; i < reference.width * reference.height; ++i) {
      const window::Argb colour = reference.colours[reference.indices[static_cast<std::size_t>(i)]];
      const std::uint8_t expected[4] = {static_cast<std::uint8_t>(colour >> 16), static_cast<std::uint8_t>(colour >> 8),
                                        static_cast<std::uint8_t>(colour), 255};
      ASSERT_EQ(std::memcmp(screen.rgba() + 4 * i, expected, 4), 0)
          << "pixel " << i % reference.width << "," << i / reference.width;
    }
  }

  WebScreen screen;
};

TEST_F(WebScreenTest, TextFramesAreWholeFirstThenTheChangedCellRows) {
  display().putCell(5, 10, 'A', 0x1F);
  EXPECT_TRUE(screen.changedSince(0));
  ASSERT_TRUE(screen.update(0));
  EXPECT_EQ(screen.firstChangedRow(), 0);
  EXPECT_EQ(screen.changedRowCount(), 400);
  expectCanvasShowsTheModel(0);

  EXPECT_FALSE(screen.changedSince(0));
  EXPECT_FALSE(screen.update(0));

  display().putCell(12, 0, 'B', 0x4E);
  display().putCell(13, 79, 'C', 0x07);
  EXPECT_TRUE(screen.changedSince(0));
  ASSERT_TRUE(screen.update(0));
  EXPECT_EQ(screen.firstChangedRow(), 12 * 16);
  EXPECT_EQ(screen.changedRowCount(), 2 * 16);
  expectCanvasShowsTheModel(0);
}

TEST_F(WebScreenTest, ThePictureModeIsItsOwnSizeAndUpdatesByPixelRows) {
  display().setMode(graphics::biosGraphics256);
  display().setPaletteRegister(16, graphics::Rgb6{63, 20, 0});
  display().storePixel(320 * 50 + 3, 16);
  display().markChanged();
  ASSERT_TRUE(screen.update(0));
  EXPECT_EQ(screen.width(), 320);
  EXPECT_EQ(screen.height(), 200);
  EXPECT_EQ(screen.changedRowCount(), 200);
  expectCanvasShowsTheModel(0);

  display().storePixel(320 * 120 + 319, 16);
  display().markChanged();
  ASSERT_TRUE(screen.update(0));
  EXPECT_EQ(screen.firstChangedRow(), 120);
  EXPECT_EQ(screen.changedRowCount(), 1);
  expectCanvasShowsTheModel(0);

  // Back to text: the canvas changes size and everything is new.
  display().setMode(graphics::biosText80);
  ASSERT_TRUE(screen.update(0));
  EXPECT_EQ(screen.width(), 640);
  EXPECT_EQ(screen.changedRowCount(), 400);
  expectCanvasShowsTheModel(0);
}

// The cursor blinks by the clock alone: the page must draw a frame for it
// without any change in the model, and only in the text mode.
TEST_F(WebScreenTest, TheBlinkingCursorAsksForFramesInTextOnly) {
  display().setCursorShape(graphics::underlineCursor);
  display().setCursorPosition(3, 4);
  ASSERT_TRUE(screen.update(0));
  const std::int64_t blink = window::millisecondsToNextBlink(0);
  EXPECT_FALSE(screen.changedSince(blink - 1));
  EXPECT_TRUE(screen.changedSince(blink));
  ASSERT_TRUE(screen.update(blink));
  EXPECT_EQ(screen.firstChangedRow(), 3 * 16);
  EXPECT_EQ(screen.changedRowCount(), 16);
  expectCanvasShowsTheModel(blink);

  display().setMode(graphics::biosGraphics256);
  ASSERT_TRUE(screen.update(blink));
  EXPECT_FALSE(screen.changedSince(5 * blink));
}

// A wait sleeps through the blinks that change nothing on the screen: a
// hidden cursor and no blinking text ask for no frame and no timer.
TEST_F(WebScreenTest, OnlyABlinkThatShowsAsksForFrames) {
  const std::int64_t cursorBlink = window::millisecondsToNextBlink(0);
  ASSERT_TRUE(screen.update(0));
  EXPECT_FALSE(screen.blinks());
  for (std::int64_t ms = cursorBlink; ms < 40 * cursorBlink; ms += cursorBlink)
    EXPECT_FALSE(screen.changedSince(ms)) << ms;

  // Blinking text blinks at half the cursor's rate, with the cursor hidden.
  display().putCell(7, 2, 'X', 0x8F);
  ASSERT_TRUE(screen.update(0));
  EXPECT_TRUE(screen.blinks());
  std::int64_t ms = cursorBlink;
  while (!screen.changedSince(ms) && ms < 40 * cursorBlink) ms += cursorBlink;
  EXPECT_EQ(window::blinkPhaseAt(ms).textOn, false);
  ASSERT_TRUE(screen.update(ms));
  EXPECT_EQ(screen.firstChangedRow(), 7 * 16);
  EXPECT_EQ(screen.changedRowCount(), 16);
  expectCanvasShowsTheModel(ms);

  // The picture mode has nothing to blink.
  display().setMode(graphics::biosGraphics256);
  ASSERT_TRUE(screen.update(ms));
  EXPECT_FALSE(screen.blinks());
}

// The text copy beside the canvas: what a screen reader reads.
TEST_F(WebScreenTest, RowsTextHoldsTheCellsAsUtf8Lines) {
  const char* title = "LISSAJOUS FIGURES";
  for (int i = 0; title[i]; ++i) display().putCell(2, 14 + i, static_cast<std::uint8_t>(title[i]), 0x1F);
  display().putCell(4, 0, 130, 0x1F);  // é
  display().putCell(4, 1, 219, 0x1F);  // full block
  ASSERT_TRUE(screen.update(0));
  EXPECT_TRUE(screen.textChanged());
  std::string expected = "\n\n              LISSAJOUS FIGURES\n\n\u00e9\u2588\n";
  for (int row = 5; row < 25; ++row) expected += "\n";
  EXPECT_EQ(screen.rowsText(), expected);

  // Only the colour changed: the text did not.
  display().putCell(2, 14, 'L', 0x4E);
  ASSERT_TRUE(screen.update(0));
  EXPECT_FALSE(screen.textChanged());
  display().putCell(3, 0, '?', 0x1F);
  ASSERT_TRUE(screen.update(0));
  EXPECT_TRUE(screen.textChanged());
}

TEST(WebScreenSpread, GrowsEvenlyAndShrinksByArea) {
  // Growing: every source pixel n or n+1 output pixels wide, in order.
  for (auto [source, output] : {std::pair{320, 1280}, {320, 1170}, {640, 1170}, {400, 877}, {640, 641}}) {
    const platform::web::AxisTaps taps = platform::web::spreadAxis(source, output);
    std::vector<int> widths(static_cast<std::size_t>(source));
    for (int d = 0; d < output; ++d) {
      ASSERT_EQ(taps.count[static_cast<std::size_t>(d)], 1);
      ++widths[static_cast<std::size_t>(taps.first[static_cast<std::size_t>(d)])];
      if (d > 0) {
        ASSERT_GE(taps.first[static_cast<std::size_t>(d)], taps.first[static_cast<std::size_t>(d - 1)]);
      }
    }
    const int narrow = output / source;
    for (int w : widths) EXPECT_TRUE(w == narrow || w == narrow + 1) << source << "->" << output << ": " << w;
  }
  // Shrinking: each output pixel's weights make up its area, and every
  // source pixel counts for its own share, none for nothing.
  for (auto [source, output] : {std::pair{640, 320}, {640, 480}, {400, 240}, {400, 333}}) {
    const platform::web::AxisTaps taps = platform::web::spreadAxis(source, output);
    std::vector<int> share(static_cast<std::size_t>(source));
    for (int d = 0; d < output; ++d) {
      int sum = 0;
      for (int k = 0; k < taps.count[static_cast<std::size_t>(d)]; ++k) {
        const int w = taps.weights[static_cast<std::size_t>(taps.offset[static_cast<std::size_t>(d)] + k)];
        sum += w;
        share[static_cast<std::size_t>(taps.first[static_cast<std::size_t>(d)] + k)] += w;
      }
      EXPECT_EQ(sum, taps.total) << source << "->" << output << " at " << d;
    }
    for (int w : share) EXPECT_EQ(w, output) << source << "->" << output;
  }
}

// Shrunk or grown, a glyph keeps every stroke: each inked pixel of the
// model's picture leaves ink where it is shown.
TEST_F(WebScreenTest, TextKeepsEveryStrokeAtEverySize) {
  const char* title = "LISSAJOUS FIGURES |!il1";
  for (int i = 0; title[i]; ++i) display().putCell(2, 14 + i, static_cast<std::uint8_t>(title[i]), 0x1F);
  auto snapshot = std::make_unique<graphics::DisplaySnapshot>();
  display().snapshot(*snapshot);
  window::Picture model;
  window::renderPicture(*snapshot, window::blinkPhaseAt(0), model);
  const window::Argb background = model.colours[model.indices[0]];
  for (auto [width, height] : {std::pair{320, 240}, {480, 360}, {390, 293}, {1170, 877}, {1280, 960}}) {
    screen.setTextOutputSize(width, height);
    ASSERT_TRUE(screen.update(0));
    ASSERT_EQ(screen.width(), width);
    ASSERT_EQ(screen.height(), height);
    int lost = 0;
    for (int y = 2 * 16; y < 3 * 16; ++y)
      for (int x = 0; x < model.width; ++x) {
        if (model.colours[model.indices[static_cast<std::size_t>(y * model.width + x)]] == background) continue;
        // The output pixels that show this source pixel (its centre, or the
        // one that covers it most).
        const int ox = static_cast<int>((2L * x + 1) * width / (2L * model.width));
        const int oy = static_cast<int>((2L * y + 1) * height / (2L * model.height));
        const std::uint8_t* p = screen.rgba() + 4 * (static_cast<std::size_t>(oy) * width + ox);
        const window::Argb shown = window::argb(p[0], p[1], p[2]);
        if (shown == background) ++lost;
      }
    EXPECT_EQ(lost, 0) << width << "x" << height;
  }
}

}  // namespace
