/*
 * Checks how a display snapshot becomes the window's pixels. The fixture holds a snapshot that a
 * test edits and a picture of palette indices that renderPicture fills from it; updatePicture must
 * reach the same picture from the previous one and flag the rows that changed. The scaling tests
 * need no snapshot: they give Scaler small hand-made pictures and compare its output buffer, or
 * check axis samples and window sizes directly. A Scaler's calls build on earlier ones, so the
 * tests of partial scaling keep one object through the sequence. The blink test turns elapsed
 * milliseconds into phases.
 */
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "graphics/font.h"
#include "graphics/palette.h"
#include "platform/picture/picture.h"

namespace {

using namespace platform::window;

// A display picture built by hand: text cells, cursor and registers.
class WindowPicture : public ::testing::Test {
 protected:
  // Blank cells in colour 7 on 0 and no cursor: whatever else shows in a picture was put there by
  // the test.
  void SetUp() override {
    display_ = std::make_unique<graphics::DisplaySnapshot>();
    display_->textPalette = graphics::standardTextPalette;
    display_->characters.fill(' ');
    display_->attributes.fill(0x07);
    display_->cursorShape = graphics::hiddenCursor;
  }
  // Uses the column count of the moment, so a test that changes the width does so before placing
  // cells. At 80 columns the cell (24, 79) is entry 24 * 80 + 79 = 1999, the last of 25 rows.
  void putCell(int row, int column, std::uint8_t ch, std::uint8_t attribute) {
    display_->characters[row * display_->columns + column] = ch;
    display_->attributes[row * display_->columns + column] = attribute;
  }
  std::uint8_t at(int x, int y) const { return picture_.indices[y * picture_.width + x]; }
  // The 16 lines of the cell as 'X' (foreground) and '.' (background).
  std::vector<std::string> cellLines(int row, int column, std::uint8_t foreground, int cellWidth = 8) const {
    std::vector<std::string> lines;
    for (int line = 0; line < 16; ++line) {
      std::string s;
      // Compares palette indices, not colours. A '.' says just "not the foreground", so a test
      // that cares about the background has to look for it separately. Cell (2, 3) at width 8
      // covers x 24 to 31 and y 32 to 47.
      for (int x = 0; x < cellWidth; ++x) s += at(column * cellWidth + x, row * 16 + line) == foreground ? 'X' : '.';
      lines.push_back(s);
    }
    return lines;
  }
  static std::vector<std::string> glyphLines(std::uint8_t ch, int stretch = 1) {
    std::vector<std::string> lines;
    for (std::uint8_t bits : graphics::glyph8x16(ch)) {
      std::string s;
      // The top bit is the leftmost pixel. With stretch 2, x 0 and 1 both test 0x80 and x 14 and
      // 15 both test 0x01, which doubles the width and leaves the height alone.
      for (int x = 0; x < 8 * stretch; ++x) s += (bits & (0x80 >> (x / stretch))) ? 'X' : '.';
      lines.push_back(s);
    }
    return lines;
  }

  std::unique_ptr<graphics::DisplaySnapshot> display_;
  Picture picture_;
};

TEST_F(WindowPicture, TextCellsShowTheirGlyphsInTheAttributeColours) {
  // The low four bits, 15, are the foreground and the high ones, 1, the background. The cell does
  // not blink and the cursor is hidden, so the phase passed below plays no part.
  putCell(2, 3, 'A', 0x1F);
  renderPicture(*display_, {}, picture_);
  ASSERT_EQ(picture_.width, 640);
  ASSERT_EQ(picture_.height, 400);
  EXPECT_EQ(cellLines(2, 3, 15), glyphLines('A'));
  // Every other pixel of the cell is the background, blue.
  for (int line = 0; line < 16; ++line)
    for (int x = 0; x < 8; ++x) {
      std::uint8_t index = at(3 * 8 + x, 2 * 16 + line);
      EXPECT_TRUE(index == 15 || index == 1) << int(index);
    }
  // The standard colours: blue, brown (not dark yellow), bright white.
  EXPECT_EQ(picture_.colours[1], argb(0, 0, 170));
  EXPECT_EQ(picture_.colours[6], argb(170, 85, 0));
  EXPECT_EQ(picture_.colours[15], argb(255, 255, 255));
}

TEST_F(WindowPicture, FortyColumnCellsAreTwiceAsWide) {
  display_->columns = 40;
  // The last column of the narrow screen: its 16-pixel cell covers x 624 to 639 and so ends
  // exactly at the picture's right edge.
  putCell(0, 39, 'M', 0x0E);
  renderPicture(*display_, {}, picture_);
  EXPECT_EQ(cellLines(0, 39, 14, 16), glyphLines('M', 2));
}

TEST_F(WindowPicture, BlinkingTextDisappearsInTheOffPhase) {
  putCell(0, 0, 'B', 0x9E);  // blinking yellow on blue
  // 0x9E is the blink bit 0x80, background 1 and foreground 14. The phase lists the cursor first
  // and the text second.
  renderPicture(*display_, {true, true}, picture_);
  EXPECT_EQ(cellLines(0, 0, 14), glyphLines('B'));
  renderPicture(*display_, {true, false}, picture_);
  EXPECT_EQ(cellLines(0, 0, 14), std::vector<std::string>(16, "........"));
  // The off phase paints the glyph in the cell's own background, so the blue block stays whole.
  EXPECT_EQ(cellLines(0, 0, 1), std::vector<std::string>(16, "XXXXXXXX"));
}

TEST_F(WindowPicture, CursorShapesCoverTheirScanLinesTwice) {
  struct Case {
    const char* name;
    graphics::CursorShape shape;
    bool cursorOn;
    int firstLine, lastLine;  // of 16; -1: no cursor
  };
  const Case cases[] = {
      {"underline", graphics::underlineCursor, true, 14, 15},
      {"half block", graphics::halfBlockCursor, true, 8, 15},
      {"start-up shape", graphics::CursorShape{6, 7}, true, 12, 15},
      {"hidden", graphics::hiddenCursor, true, -1, -1},
      {"start after end", graphics::CursorShape{7, 2}, true, -1, -1},
      {"blinked off", graphics::underlineCursor, false, -1, -1},
  };
  for (const Case& c : cases) {
    display_->cursorShape = c.shape;
    display_->cursorRow = 24;
    display_->cursorColumn = 79;
    // A space has no foreground pixels of its own, so those found in the cell belong to the
    // cursor. It sits in the screen's last cell, where a wrong offset would run past the picture.
    putCell(24, 79, ' ', 0x1C);  // light red on blue: the cursor takes the foreground
    renderPicture(*display_, {c.cursorOn, true}, picture_);
    std::vector<std::string> expected(16, "........");
    // A first line of -1 fails the condition at once and leaves the blank cell as the expectation.
    for (int line = c.firstLine; line >= 0 && line <= c.lastLine; ++line) expected[line] = "XXXXXXXX";
    EXPECT_EQ(cellLines(24, 79, 12), expected) << c.name;
  }
}

TEST_F(WindowPicture, GraphicsPixelsGoThroughTheirColourRegisters) {
  display_->biosMode = graphics::biosGraphics256;
  // Entry 63999, the bottom right pixel of 320x200.
  display_->pixels[320 * 199 + 319] = 16;
  display_->palette[16] = graphics::Rgb6{63, 0, 63};
  display_->palette[15] = graphics::Rgb6{24, 48, 24};
  renderPicture(*display_, {}, picture_);
  ASSERT_EQ(picture_.width, 320);
  ASSERT_EQ(picture_.height, 200);
  EXPECT_EQ(at(319, 199), 16);
  EXPECT_EQ(picture_.colours[16], argb(255, 0, 255));
  // Registers hold 0 to 63 and are scaled by 255/63: 24 gives 97 and 48 gives 194. Widening by
  // repeating the top bits would give 195 for 48, so this value tells the two methods apart.
  EXPECT_EQ(picture_.colours[15], argb(97, 194, 97));
  // A register change alone recolours the pixel.
  display_->palette[16] = graphics::Rgb6{0, 63, 0};
  renderPicture(*display_, {}, picture_);
  EXPECT_EQ(picture_.colours[16], argb(0, 255, 0));
}

TEST(WindowScaling, WholeMultiplesAreNearestNeighbour) {
  std::vector<AxisSample> samples = scaleAxis(320, 1280);
  ASSERT_EQ(samples.size(), 1280u);
  for (int d = 0; d < 1280; ++d) ASSERT_EQ(samples[d], (AxisSample{d / 4, d / 4, 0})) << d;
}

// 200 rows onto 4:3 heights, 400 onto widths that are no whole multiple:
// every source row keeps its order and its full-weight rows, each output
// row mixes at most two neighbours, and both ends are exact.
TEST(WindowScaling, OtherSizesMixOnlyAtRowBoundaries) {
  struct Case {
    int source, output;
  };
  for (Case c : {Case{200, 960}, Case{200, 720}, Case{400, 960}, Case{400, 1050}, Case{640, 1333}, Case{320, 1000},
                 Case{400, 300}}) {
    std::vector<AxisSample> samples = scaleAxis(c.source, c.output);
    ASSERT_EQ(samples.size(), static_cast<std::size_t>(c.output));
    // The whole part of the enlargement: 960 / 200 gives 4 and 1050 / 400 gives 2. Shrinking 400
    // to 300 would give 0, hence the lower bound of 1.
    int multiple = std::max(c.output / c.source, 1);
    std::vector<int> pure(c.source, 0);
    int previous = 0;
    for (const AxisSample& s : samples) {
      ASSERT_GE(s.first, previous) << c.source << "->" << c.output;
      ASSERT_TRUE(s.second == s.first || s.second == s.first + 1) << c.source << "->" << c.output;
      // The weight is the second row's share in 256ths. It stays below 256 because a full share is
      // written as that row being first with weight 0, which is what counts as unmixed.
      ASSERT_TRUE(s.weight >= 0 && s.weight < 256);
      if (s.weight == 0) ++pure[s.first];
      previous = s.first;
    }
    EXPECT_EQ(samples.back().second, c.source - 1) << c.source << "->" << c.output;
    // Enlarging: the ends exact, each row at least (multiple - 1) times
    // unmixed, so the rows look even; shrinking may drop rows.
    if (c.output < c.source) continue;
    EXPECT_EQ(samples.front(), (AxisSample{0, 0, 0}));
    EXPECT_EQ(samples.back(), (AxisSample{c.source - 1, c.source - 1, 0})) << c.source << "->" << c.output;
    // From 200 to 960 each source row fills 4.8 output rows on average, of which at least 3 must
    // be unmixed.
    for (int row = 0; row < c.source; ++row) ASSERT_GE(pure[row], multiple - 1) << c.source << "->" << c.output;
  }
}

TEST(WindowScaling, TheLastStepBlendsNeighbouringColours) {
  Picture picture;
  picture.width = 1;
  picture.height = 2;
  picture.indices = {0, 1};
  picture.colours[0] = argb(0, 0, 0);
  picture.colours[1] = argb(255, 255, 255);
  std::vector<Argb> out(3);
  // The middle of the three output rows lies half on each source row: half of 255 is 127.5, which
  // rounds up to 128. The last argument is the buffer's pitch in pixels, not bytes.
  Scaler().scale(picture, 1, 3, out.data(), 1);
  EXPECT_EQ(out[0], argb(0, 0, 0));
  EXPECT_EQ(out[1], argb(128, 128, 128));
  EXPECT_EQ(out[2], argb(255, 255, 255));

  // Channels mix on their own: no carry from one into the next.
  picture.colours[0] = argb(255, 0, 255);
  picture.colours[1] = argb(0, 255, 0);
  Scaler().scale(picture, 1, 3, out.data(), 1);
  EXPECT_EQ(out[1], argb(128, 128, 128));
}

TEST(WindowScaling, ScalesIntoAPitchedBuffer) {
  Picture picture;
  picture.width = 2;
  picture.height = 1;
  picture.indices = {3, 4};
  picture.colours[3] = argb(1, 2, 3);
  picture.colours[4] = argb(4, 5, 6);
  const Argb untouched = 0x12345678;
  // Room for two columns beyond the 4 written and one row beyond the 2, filled with a marker so
  // that a write past the picture shows up.
  std::vector<Argb> out(3 * 6, untouched);
  Scaler().scale(picture, 4, 2, out.data(), 6);
  for (int y = 0; y < 2; ++y) {
    EXPECT_EQ(out[y * 6 + 0], argb(1, 2, 3));
    EXPECT_EQ(out[y * 6 + 1], argb(1, 2, 3));
    EXPECT_EQ(out[y * 6 + 2], argb(4, 5, 6));
    EXPECT_EQ(out[y * 6 + 3], argb(4, 5, 6));
    EXPECT_EQ(out[y * 6 + 4], untouched);
  }
  EXPECT_EQ(out[2 * 6], untouched);
}

TEST(WindowScaling, PictureIsCentredAtFourByThree) {
  struct Case {
    int width, height;
    Rect expected;
  };
  // Spare space is halved and rounded down: 1600x1000 holds a width of 1333, and the 267 left over
  // put it at x 133. The one spare column of 641 gives x 0, and a window without width gives an
  // empty rectangle.
  for (Case c : {Case{1280, 960, {0, 0, 1280, 960}}, Case{1600, 1000, {133, 0, 1333, 1000}},
                 Case{1000, 1000, {0, 125, 1000, 750}}, Case{2560, 1440, {320, 0, 1920, 1440}},
                 Case{641, 480, {0, 0, 640, 480}}, Case{0, 480, {}}})
    EXPECT_EQ(fitFourByThree(c.width, c.height), c.expected) << c.width << "x" << c.height;
}

TEST(WindowScaling, WindowOpensAtTheLargestWholeMultipleThatFits) {
  struct Case {
    int width, height;
    Size expected;
  };
  // Sizes are multiples of 320x240, at least one even if the screen is smaller. A multiple that
  // takes the full screen height is passed over: 2160 would hold 9 * 240 exactly, yet 8 * 240 =
  // 1920 is expected.
  for (Case c : {Case{1920, 1080, {1280, 960}}, Case{1920, 1040, {1280, 960}}, Case{1366, 768, {960, 720}},
                 Case{2560, 1440, {1600, 1200}}, Case{3840, 2160, {2560, 1920}}, Case{800, 600, {640, 480}},
                 Case{300, 200, {320, 240}}})
    EXPECT_EQ(initialWindowSize(c.width, c.height), c.expected) << c.width << "x" << c.height;
}

TEST(WindowBlink, FollowsTheOldDisplaysFrameCounts) {
  // 70 frames a second: the cursor changes every 8 frames, text every 16.
  EXPECT_EQ(blinkPhaseAt(0), (BlinkPhase{true, true}));
  // Eight frames last 114.29 ms, so 115 is the first whole millisecond of the next phase. Sixteen
  // last 228.57, giving 229, and thirty-two 457.14, giving 458, where both blinks start over.
  EXPECT_EQ(blinkPhaseAt(114), (BlinkPhase{true, true}));
  EXPECT_EQ(blinkPhaseAt(115), (BlinkPhase{false, true}));
  EXPECT_EQ(blinkPhaseAt(229), (BlinkPhase{true, false}));
  EXPECT_EQ(blinkPhaseAt(343), (BlinkPhase{false, false}));
  EXPECT_EQ(blinkPhaseAt(458), (BlinkPhase{true, true}));
  EXPECT_EQ(millisecondsToNextBlink(0), 115);
  // The wait ends on the first millisecond of the new phase: 229 - 115 = 114.
  EXPECT_EQ(millisecondsToNextBlink(115), 114);
}

}  // namespace

// The window renders only what changed since the picture it showed: the
// result must equal a full render of the new display, and the rows it flags
// must be those that changed and few more.
struct UpdateCase {
  const char* name;
  void (*change)(graphics::DisplaySnapshot&);
  BlinkPhase before, after;
  // Counts pixel rows of the picture, so one text row is 16.
  int flaggedRows;  // exactly; -1: every row
};
// googletest finds this by the argument's type, so it has to stay in the same namespace as
// UpdateCase. Failures then show the name and not the raw bytes.
void PrintTo(const UpdateCase& c, std::ostream* out) { *out << c.name; }

class WindowPictureUpdate : public WindowPicture, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(WindowPictureUpdate, RendersOnlyTheRowsThatChanged) {
  const UpdateCase& c = GetParam();
  // The cursor and the blinking cell stand in different text rows, so the count of flagged rows
  // tells which of them was redrawn.
  display_->cursorShape = graphics::underlineCursor;
  display_->cursorRow = 3;
  display_->cursorColumn = 10;
  putCell(12, 4, 'B', 0x9E);  // blinking
  Picture shown;
  renderPicture(*display_, c.before, shown);
  // Copied before the change: updatePicture compares the two snapshots, and `shown` must be the
  // render of this one in the earlier phase.
  graphics::DisplaySnapshot before = *display_;
  c.change(*display_);

  std::vector<std::uint8_t> flagged;
  bool changed = updatePicture(*display_, c.after, &before, c.before, shown, flagged);
  // The full render is the yardstick; its height is also the right one when the change switches
  // from 400 rows to 200.
  renderPicture(*display_, c.after, picture_);
  EXPECT_EQ(shown.indices, picture_.indices);
  EXPECT_EQ(shown.colours, picture_.colours);
  ASSERT_EQ(flagged.size(), static_cast<std::size_t>(picture_.height));
  int count = static_cast<int>(std::count(flagged.begin(), flagged.end(), 1));
  EXPECT_EQ(count, c.flaggedRows < 0 ? picture_.height : c.flaggedRows);
  EXPECT_EQ(changed, count > 0);
}

// The cursor's move flags the row it left and the one it entered, 2 * 16 = 32. A palette entry or
// column count can alter pixels anywhere, so these flag everything. The names become part of the
// test names and may hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Changes, WindowPictureUpdate,
    ::testing::Values(
        UpdateCase{"Nothing", [](graphics::DisplaySnapshot&) {}, {}, {}, 0},
        UpdateCase{"OneCell", [](graphics::DisplaySnapshot& d) { d.characters[5 * 80 + 7] = 'Q'; }, {}, {}, 16},
        UpdateCase{"CursorBlinksOff", [](graphics::DisplaySnapshot&) {}, {true, true}, {false, true}, 16},
        UpdateCase{"CursorMovesARowDown", [](graphics::DisplaySnapshot& d) { ++d.cursorRow; }, {}, {}, 32},
        UpdateCase{"CursorChangesShape",
                   // clang-format off
                   [](graphics::DisplaySnapshot& d) { d.cursorShape = graphics::halfBlockCursor; }, {}, {}, 16},
        // clang-format on
        UpdateCase{"TextBlinkPhaseOneBlinkingRow", [](graphics::DisplaySnapshot&) {}, {true, true}, {true, false}, 16},
        UpdateCase{"TextPalette", [](graphics::DisplaySnapshot& d) { d.textPalette[1] = 0x3F; }, {}, {}, -1},
        UpdateCase{"FortyColumns", [](graphics::DisplaySnapshot& d) { d.columns = 40; }, {}, {}, -1},
        UpdateCase{
            "GraphicsMode", [](graphics::DisplaySnapshot& d) { d.biosMode = graphics::biosGraphics256; }, {}, {}, -1}),
    [](const ::testing::TestParamInfo<UpdateCase>& test) { return std::string(test.param.name); });

TEST_F(WindowPicture, GraphicsUpdatesFlagChangedPixelRowsAndPaletteChanges) {
  display_->biosMode = graphics::biosGraphics256;
  Picture shown;
  renderPicture(*display_, {}, shown);
  graphics::DisplaySnapshot before = *display_;
  display_->pixels[320 * 7 + 100] = 16;
  display_->pixels[320 * 150 + 0] = 17;
  std::vector<std::uint8_t> flagged;
  EXPECT_TRUE(updatePicture(*display_, {}, &before, {}, shown, flagged));
  std::vector<std::uint8_t> expected(200, 0);
  expected[7] = expected[150] = 1;
  EXPECT_EQ(flagged, expected);
  EXPECT_EQ(shown.indices[320 * 150], 17);

  // A register recolours pixels anywhere: every row.
  before = *display_;
  // The copy was renewed above, so this register is the sole difference between the snapshots.
  display_->palette[16] = graphics::Rgb6{63, 0, 0};
  updatePicture(*display_, {}, &before, {}, shown, flagged);
  EXPECT_EQ(std::count(flagged.begin(), flagged.end(), 1), 200);
  EXPECT_EQ(shown.colours[16], argb(255, 0, 0));
}

// Scaling the rows that changed gives the same output rows as scaling the
// whole picture, and touches only the output rows that show them.
TEST(WindowScaling, ChangedRowsScaleToTheSameRowsAsAWholeScale) {
  Picture picture;
  picture.width = 320;
  picture.height = 200;
  picture.indices.resize(320 * 200);
  // Going down one row shifts the value by 320 * 7 % 251 = 232, so neighbouring rows differ and a
  // row scaled from the wrong source would be noticed.
  for (std::size_t i = 0; i < picture.indices.size(); ++i) picture.indices[i] = static_cast<std::uint8_t>(i * 7 % 251);
  for (int i = 0; i < 256; ++i)
    picture.colours[i] = argb(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 9);

  for (auto [width, height] : {std::pair{1280, 960}, std::pair{1000, 750}, std::pair{400, 300}}) {
    Scaler scaler;
    std::vector<Argb> out(static_cast<std::size_t>(width) * height);
    scaler.scale(picture, width, height, out.data(), width);

    // Alters one pixel in the first row, a middle one and the last. The same XOR at the end of the
    // loop undoes it, so each size starts from the same picture.
    for (int y : {0, 57, 199}) picture.indices[static_cast<std::size_t>(y) * 320 + 3] ^= 0x55;
    std::vector<std::uint8_t> changed(200, 0);
    changed[0] = changed[57] = changed[199] = 1;
    std::vector<RowSpan> spans;
    // Must be the scaler that did the full scale at this size: prepare() works out which output
    // rows show the flagged ones, and writeRows() then fills just these, starting at the address
    // of the span's first row.
    scaler.prepare(picture, width, height, &changed, spans);
    for (RowSpan span : spans)
      scaler.writeRows(span.first, span.count, &out[static_cast<std::size_t>(span.first) * width], width);

    std::vector<Argb> whole(out.size());
    Scaler().scale(picture, width, height, whole.data(), width);
    EXPECT_EQ(out, whole) << width << "x" << height;
    // Three source rows: three short runs of output rows.
    ASSERT_EQ(spans.size(), 3u) << width << "x" << height;
    int rows = 0;
    for (RowSpan span : spans) rows += span.count;
    // At height 960 that allows 960 / 200 + 2 = 6 output rows for each changed one, 18 in all,
    // which leaves room for the mixed rows at the boundaries.
    EXPECT_LE(rows, 3 * (height / 200 + 2)) << width << "x" << height;
    for (int y : {0, 57, 199}) picture.indices[static_cast<std::size_t>(y) * 320 + 3] ^= 0x55;
  }
}

TEST(WindowScaling, ANewSizeScalesEverything) {
  Picture picture;
  picture.width = 2;
  picture.height = 2;
  picture.indices = {1, 2, 3, 4};
  Scaler scaler;
  std::vector<RowSpan> spans;
  std::vector<std::uint8_t> nothing(2, 0);
  // A null pointer in place of the flags asks for every row.
  scaler.prepare(picture, 8, 6, nullptr, spans);
  EXPECT_EQ(spans, (std::vector<RowSpan>{{0, 6}}));
  scaler.prepare(picture, 8, 6, &nothing, spans);
  EXPECT_TRUE(spans.empty());
  // The flags still say that nothing changed, but the output size is new, so rows scaled for the
  // old one are no use and all 3 are due.
  scaler.prepare(picture, 4, 3, &nothing, spans);
  EXPECT_EQ(spans, (std::vector<RowSpan>{{0, 3}}));
}
