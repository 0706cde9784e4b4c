// The terminal picture of the display model: snapshot -> cell grid -> the
// bytes sent, replayed through a virtual terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "graphics/display_adapter.h"
#include "platform/terminal/screen_render.h"
#include "virtual_terminal.h"

namespace {

using graphics::DisplaySnapshot;
using namespace platform::terminal;
using testing_support::VirtualTerminal;

std::unique_ptr<DisplaySnapshot> textSnapshot() {
  auto s = std::make_unique<DisplaySnapshot>();
  s->biosMode = graphics::biosText80;
  s->columns = 80;
  s->characters.fill(' ');
  s->attributes.fill(0x07);
  s->textPalette = graphics::standardTextPalette;
  s->cursorShape = graphics::hiddenCursor;
  return s;
}

// Mode 13h with a black background, and attribute 15 dim green as the
// program's palette set-up leaves it.
std::unique_ptr<DisplaySnapshot> graphicsSnapshot() {
  auto s = std::make_unique<DisplaySnapshot>();
  s->biosMode = graphics::biosGraphics256;
  s->columns = 40;
  s->characters.fill(' ');
  s->attributes.fill(0);
  s->pixels.fill(0);
  for (int i = 1; i < 256; ++i)
    s->palette[i] = graphics::Rgb6{static_cast<std::uint8_t>(i % 64), static_cast<std::uint8_t>((i * 7) % 64), 63};
  s->palette[0] = graphics::Rgb6{0, 0, 0};
  s->palette[15] = graphics::Rgb6{0, 42, 0};
  s->cursorShape = graphics::hiddenCursor;
  return s;
}

void putText(DisplaySnapshot& s, int row, int column, std::string_view text, std::uint8_t attribute) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::size_t index = static_cast<std::size_t>(row * s.columns + column) + i;
    s.characters[index] = static_cast<std::uint8_t>(text[i]);
    s.attributes[index] = attribute;
  }
}

void setPixel(DisplaySnapshot& s, int x, int y, std::uint8_t attribute) {
  s.pixels[static_cast<std::size_t>(y * graphics::pixelWidth + x)] = attribute;
}

// Draws the grid on a fresh virtual terminal, checking that the bytes are
// well formed and sent inside the synchronized-output bracket.
VirtualTerminal replay(const CellGrid& grid) {
  VirtualTerminal terminal(grid.columns, grid.rows);
  terminal.feed(encodeFrame(nullptr, grid));
  EXPECT_TRUE(terminal.unknown().empty()) << terminal.unknown().front();
  EXPECT_EQ(terminal.printedOutsideBracket(), 0);
  EXPECT_FALSE(terminal.bracketOpen());
  EXPECT_TRUE(terminal.shows(grid));
  return terminal;
}

std::uint32_t rgb(int r, int g, int b) { return static_cast<std::uint32_t>(r << 16 | g << 8 | b); }

// Something of the picture shows in the cell (a dot, a half block, or a
// blank in a colour other than the black background).
bool lit(const Cell& cell) { return cell.character != U' ' || cell.background != rgb(0, 0, 0); }

TEST(TerminalColorDepth, ComesFromTheEnvironment) {
  struct Case {
    const char* term;
    const char* colorTerm;
    ColorDepth expected;
  } cases[] = {
      {"xterm-256color", "truecolor", ColorDepth::TrueColor},
      {"xterm", "24bit", ColorDepth::TrueColor},
      {"tmux-256color", nullptr, ColorDepth::Indexed256},
      {"screen-256color", "", ColorDepth::Indexed256},
      {"xterm", nullptr, ColorDepth::Ansi16},
      {"linux", nullptr, ColorDepth::Ansi16},
      {nullptr, nullptr, ColorDepth::Ansi16},
  };
  for (const Case& c : cases)
    EXPECT_EQ(detectColorDepth(c.term, c.colorTerm), c.expected) << (c.term ? c.term : "(none)");
}

// White on blue and blinking yellow on red at each colour depth: the PC
// counts blue, green, red from bit 0, ANSI red, green, blue.
TEST(TerminalTextMode, AttributesBecomeTheTerminalsColours) {
  struct Case {
    ColorDepth depth;
    std::uint32_t white, blue, yellow, red;
  } cases[] = {
      {ColorDepth::TrueColor, rgb(255, 255, 255), rgb(0, 0, 170), rgb(255, 255, 85), rgb(170, 0, 0)},
      {ColorDepth::Indexed256, 231, 19, 227, 124},
      {ColorDepth::Ansi16, 15, 4, 11, 1},
  };
  auto snapshot = textSnapshot();
  putText(*snapshot, 0, 0, "W", 0x1F);
  putText(*snapshot, 0, 1, "Y", 0xCE);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.depth));
    VirtualTerminal terminal = replay(renderDisplay(*snapshot, {80, 25}, c.depth));
    EXPECT_EQ(terminal.at(0, 0).foreground, c.white);
    EXPECT_EQ(terminal.at(0, 0).background, c.blue);
    EXPECT_FALSE(terminal.at(0, 0).blink);
    EXPECT_EQ(terminal.at(0, 1).foreground, c.yellow);
    EXPECT_EQ(terminal.at(0, 1).background, c.red);
    EXPECT_TRUE(terminal.at(0, 1).blink);
  }
}

TEST(TerminalTextMode, FollowsTheTextPaletteValues) {
  auto snapshot = textSnapshot();
  putText(*snapshot, 2, 3, "x", 0x01);
  snapshot->textPalette[1] = 0x3E;  // colour 1 shown as bright yellow
  VirtualTerminal terminal = replay(renderDisplay(*snapshot, {80, 25}, ColorDepth::TrueColor));
  EXPECT_EQ(terminal.at(2, 3).foreground, rgb(255, 255, 85));
}

TEST(TerminalTextMode, ShowsThePcCharacters) {
  auto snapshot = textSnapshot();
  const std::uint8_t codes[] = {'A', 0x01, 0x82, 0xB0, 0xC9, 0xE1, 0xDB, 0x00};
  for (std::size_t i = 0; i < std::size(codes); ++i) {
    snapshot->characters[i] = codes[i];
    snapshot->attributes[i] = static_cast<std::uint8_t>(0x10 + i);
  }
  putText(*snapshot, 24, 79, "Z", 0x4F);  // the last cell must not scroll the screen
  VirtualTerminal terminal = replay(renderDisplay(*snapshot, {80, 25}, ColorDepth::Indexed256));
  const std::string expected = "A\u263A\u00E9\u2591\u2554\u00DF\u2588 ";
  EXPECT_EQ(terminal.rowText(0).substr(0, expected.size()), expected);
  EXPECT_EQ(terminal.at(24, 79).character, U'Z');
  EXPECT_EQ(terminal.at(0, 8).character, U' ');
}

TEST(TerminalTextMode, CursorFollowsTheModel) {
  struct Case {
    graphics::CursorShape shape;
    bool visible;
    int decscusr;
  } cases[] = {
      {graphics::underlineCursor, true, 3},
      {graphics::halfBlockCursor, true, 1},
      {graphics::hiddenCursor, false, 0},
  };
  for (const Case& c : cases) {
    auto snapshot = textSnapshot();
    snapshot->cursorShape = c.shape;
    snapshot->cursorRow = 6;
    snapshot->cursorColumn = 31;
    CellGrid grid = renderDisplay(*snapshot, {80, 25}, ColorDepth::TrueColor);
    VirtualTerminal terminal = replay(grid);
    EXPECT_EQ(terminal.cursorVisible(), c.visible);
    if (!c.visible) continue;
    EXPECT_EQ(terminal.cursorShape(), c.decscusr);
    EXPECT_EQ(terminal.cursorRow(), 6);
    EXPECT_EQ(terminal.cursorColumn(), 31);
  }
}

// In a larger terminal the screen stands in the middle, the extra column
// or row of an odd surplus on the right and below, and black all round.
TEST(TerminalTextMode, IsCentredOnBlackInALargerTerminal) {
  struct Case {
    TerminalSize size;
    int top, left;
  } cases[] = {{{120, 41}, 8, 20}, {{81, 26}, 0, 0}, {{150, 50}, 12, 35}};
  auto snapshot = textSnapshot();
  snapshot->attributes.fill(0x1F);
  putText(*snapshot, 0, 0, "F", 0x1F);
  putText(*snapshot, 24, 79, "L", 0x1F);
  snapshot->cursorShape = graphics::underlineCursor;
  snapshot->cursorRow = 12;
  snapshot->cursorColumn = 45;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size.columns) + "x" + std::to_string(c.size.rows));
    VirtualTerminal terminal = replay(renderDisplay(*snapshot, c.size, ColorDepth::TrueColor));
    EXPECT_EQ(terminal.at(c.top, c.left).character, U'F');
    EXPECT_EQ(terminal.at(c.top + 24, c.left + 79).character, U'L');
    EXPECT_EQ(terminal.cursorRow(), c.top + 12);
    EXPECT_EQ(terminal.cursorColumn(), c.left + 45);
    int black = 0, blue = 0;
    for (int row = 0; row < c.size.rows; ++row)
      for (int column = 0; column < c.size.columns; ++column) {
        bool inside = row >= c.top && row < c.top + 25 && column >= c.left && column < c.left + 80;
        std::uint32_t background = terminal.at(row, column).background;
        EXPECT_EQ(background, inside ? rgb(0, 0, 170) : rgb(0, 0, 0)) << row << "," << column;
        ++(inside ? blue : black);
      }
    EXPECT_EQ(blue, 80 * 25);
    EXPECT_EQ(black, c.size.columns * c.size.rows - 80 * 25);
  }
}

TEST(TerminalFrames, SendOnlyTheChangedCells) {
  auto snapshot = textSnapshot();
  putText(*snapshot, 0, 0, "Frequency Ratio (Vert/Hor) = ", 0x1F);
  snapshot->cursorShape = graphics::underlineCursor;
  CellGrid first = renderDisplay(*snapshot, {80, 25}, ColorDepth::TrueColor);
  VirtualTerminal terminal = replay(first);

  EXPECT_EQ(encodeFrame(&first, first), "");

  putText(*snapshot, 0, 29, "?", 0x1F);
  putText(*snapshot, 12, 40, "b", 0x4E);
  snapshot->cursorColumn = 30;
  CellGrid second = renderDisplay(*snapshot, {80, 25}, ColorDepth::TrueColor);
  terminal.resetCounts();
  terminal.feed(encodeFrame(&first, second));
  EXPECT_TRUE(terminal.shows(second));
  EXPECT_EQ(terminal.printed(), 2);
  EXPECT_EQ(terminal.printedOutsideBracket(), 0);
  EXPECT_TRUE(terminal.cursorVisible());
  EXPECT_EQ(terminal.cursorRow(), 0);
  EXPECT_EQ(terminal.cursorColumn(), 30);

  // The cursor alone moves: nothing printed.
  snapshot->cursorColumn = 31;
  CellGrid third = renderDisplay(*snapshot, {80, 25}, ColorDepth::TrueColor);
  terminal.resetCounts();
  terminal.feed(encodeFrame(&second, third));
  EXPECT_EQ(terminal.printed(), 0);
  EXPECT_EQ(terminal.cursorColumn(), 31);
  EXPECT_TRUE(terminal.unknown().empty());
}

TEST(TerminalFrames, TooSmallTerminalShowsANoticeUntilEnlarged) {
  auto snapshot = textSnapshot();
  putText(*snapshot, 0, 0, "Hello", 0x1F);
  CellGrid small = renderDisplay(*snapshot, {60, 20}, ColorDepth::TrueColor);
  VirtualTerminal terminal = replay(small);
  std::string all;
  for (int row = 0; row < terminal.rows(); ++row) all += terminal.rowText(row) + " ";
  std::string words;  // the notice may wrap
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i] != ' ' || (!words.empty() && words.back() != ' ')) words += all[i];
  EXPECT_NE(words.find("at least 80x25"), std::string::npos) << words;
  EXPECT_EQ(words.find("Hello"), std::string::npos);

  CellGrid enlarged = renderDisplay(*snapshot, {80, 25}, ColorDepth::TrueColor);
  VirtualTerminal bigger(80, 25);
  bigger.feed(encodeFrame(&small, enlarged));  // a new size is drawn whole
  EXPECT_TRUE(bigger.shows(enlarged));
  EXPECT_EQ(bigger.rowText(0).substr(0, 5), "Hello");
}

// A terminal that claims more cells than a screen holds is drawn in as many
// as the largest terminal has: the grid stays small and its index in range.
TEST(TerminalFrames, ClaimedSizesKeepTheGridBounded) {
  auto text = textSnapshot();
  putText(*text, 0, 0, "Hello", 0x1F);
  auto picture = graphicsSnapshot();
  setPixel(*picture, 0, 0, 15);
  for (TerminalSize size : {TerminalSize{30000, 30000}, TerminalSize{46341, 46341}, TerminalSize{65535, 65535},
                            TerminalSize{65535, 25}, TerminalSize{80, 65535}}) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
    TerminalSize bounded = boundedTerminalSize(size);
    EXPECT_LE(bounded.columns, largestTerminal.columns);
    EXPECT_LE(bounded.rows, largestTerminal.rows);
    for (const DisplaySnapshot* snapshot : {text.get(), picture.get()}) {
      CellScreen screen;
      std::string bytes = screen.frame(*snapshot, size, ColorDepth::TrueColor, CharacterSet::utf8(), false);
      const CellGrid& grid = *screen.shown();
      EXPECT_EQ(grid.columns, bounded.columns);
      EXPECT_EQ(grid.rows, bounded.rows);
      ASSERT_EQ(grid.cells.size(), static_cast<std::size_t>(grid.columns) * static_cast<std::size_t>(grid.rows));
      EXPECT_TRUE(std::any_of(grid.cells.begin(), grid.cells.end(), lit));
      // The next frame, drawn from the first.
      screen.frame(*snapshot, size, ColorDepth::TrueColor, CharacterSet::utf8(), false);
      EXPECT_FALSE(bytes.empty());
    }
  }
}

TEST(TerminalGraphicsMode, LayoutFitsThePicture) {
  struct Case {
    TerminalSize size;
    PictureKind kind;
    int columns, rows;
  } cases[] = {
      {{79, 25}, PictureKind::TooSmall, 0, 0},         {{80, 24}, PictureKind::TooSmall, 0, 0},
      {{80, 25}, PictureKind::Braille, 80, 25},        {{120, 25}, PictureKind::Braille, 80, 25},
      {{80, 60}, PictureKind::Braille, 80, 25},        {{100, 30}, PictureKind::Braille, 96, 30},
      {{160, 50}, PictureKind::Braille, 160, 50},      {{319, 100}, PictureKind::Braille, 160, 50},
      {{320, 100}, PictureKind::HalfBlocks, 320, 100}, {{400, 120}, PictureKind::HalfBlocks, 320, 100},
  };
  for (const Case& c : cases) {
    PictureLayout layout = pictureLayout(c.size);
    SCOPED_TRACE(std::to_string(c.size.columns) + "x" + std::to_string(c.size.rows));
    EXPECT_EQ(layout.kind, c.kind);
    EXPECT_EQ(layout.columns, c.columns);
    EXPECT_EQ(layout.rows, c.rows);
  }
}

// At 80x25 each braille dot covers 2x2 pixels: a dot is set exactly when a
// pixel under it is.
TEST(TerminalGraphicsMode, ScaledPictureKeepsOnePixelLines) {
  auto snapshot = graphicsSnapshot();
  for (int x = 0; x < 320; ++x) setPixel(*snapshot, x, 57, 20);
  for (int y = 0; y < 166; ++y) setPixel(*snapshot, 161, y, 21);
  for (int i = 0; i < 166; ++i) setPixel(*snapshot, i, i, 22);
  setPixel(*snapshot, 319, 165, 23);
  VirtualTerminal terminal = replay(renderDisplay(*snapshot, {80, 25}, ColorDepth::TrueColor));

  constexpr unsigned dotBit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
  int wrong = 0;
  for (int dotY = 0; dotY < 100; ++dotY)
    for (int dotX = 0; dotX < 160; ++dotX) {
      bool lit = false;
      for (int y = dotY * 2; y < dotY * 2 + 2; ++y)
        for (int x = dotX * 2; x < dotX * 2 + 2; ++x)
          lit = lit || snapshot->pixels[static_cast<std::size_t>(y * 320 + x)] != 0;
      char32_t ch = terminal.at(dotY / 4, dotX / 2).character;
      unsigned bits = ch >= 0x2800 && ch <= 0x28FF ? static_cast<unsigned>(ch - 0x2800) : 0;
      if (ch != U' ' && bits == 0) ++wrong;
      if (((bits & dotBit[dotY % 4][dotX % 2]) != 0) != lit) ++wrong;
    }
  EXPECT_EQ(wrong, 0);
}

// Whatever the scale, a line across the picture stays a line of cells.
TEST(TerminalGraphicsMode, LinesSurviveEveryScale) {
  for (TerminalSize size : {TerminalSize{80, 25}, TerminalSize{100, 30}, TerminalSize{137, 44}, TerminalSize{160, 50},
                            TerminalSize{320, 100}}) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
    auto snapshot = graphicsSnapshot();
    for (int x = 0; x < 320; ++x) setPixel(*snapshot, x, 99, 20);
    for (int y = 0; y < 200; ++y) setPixel(*snapshot, 201, y, 20);
    PictureLayout layout = pictureLayout(size);
    VirtualTerminal terminal = replay(renderDisplay(*snapshot, size, ColorDepth::TrueColor));
    int fullRows = 0, fullColumns = 0;
    for (int row = 0; row < layout.rows; ++row) {
      bool full = true;
      for (int column = 0; column < layout.columns; ++column) full = full && lit(terminal.at(row, column));
      fullRows += full;
    }
    for (int column = 0; column < layout.columns; ++column) {
      bool full = true;
      for (int row = 0; row < layout.rows; ++row) full = full && lit(terminal.at(row, column));
      fullColumns += full;
    }
    EXPECT_EQ(fullRows, 1);
    EXPECT_EQ(fullColumns, 1);
  }
}

TEST(TerminalGraphicsMode, BrailleCellTakesTheMostFrequentColour) {
  struct Case {
    int pixelsOf20, pixelsOf40;
    std::uint8_t expected;
  } cases[] = {{3, 2, 20}, {1, 4, 40}};
  for (const Case& c : cases) {
    auto snapshot = graphicsSnapshot();
    // Cell (0, 0) covers pixels x 0..3, y 0..7.
    int placed = 0;
    for (int i = 0; i < c.pixelsOf20; ++i, ++placed) setPixel(*snapshot, placed % 4, placed / 4, 20);
    for (int i = 0; i < c.pixelsOf40; ++i, ++placed) setPixel(*snapshot, placed % 4, placed / 4, 40);
    VirtualTerminal terminal = replay(renderDisplay(*snapshot, {80, 25}, ColorDepth::TrueColor));
    graphics::Rgb6 p = snapshot->palette[c.expected];
    EXPECT_EQ(terminal.at(0, 0).foreground,
              rgb(graphics::intensity8(p.red), graphics::intensity8(p.green), graphics::intensity8(p.blue)));
    EXPECT_EQ(terminal.at(0, 0).background, rgb(0, 0, 0));
  }
}

TEST(TerminalGraphicsMode, HalfBlocksShowEveryPixel) {
  auto snapshot = graphicsSnapshot();
  snapshot->palette[20] = graphics::Rgb6{63, 0, 0};
  snapshot->palette[40] = graphics::Rgb6{0, 0, 63};
  setPixel(*snapshot, 10, 20, 20);
  setPixel(*snapshot, 10, 21, 40);
  setPixel(*snapshot, 11, 21, 20);
  VirtualTerminal terminal = replay(renderDisplay(*snapshot, {320, 100}, ColorDepth::TrueColor));
  EXPECT_EQ(terminal.at(10, 10).character, U'\u2580');
  EXPECT_EQ(terminal.at(10, 10).foreground, rgb(255, 0, 0));
  EXPECT_EQ(terminal.at(10, 10).background, rgb(0, 0, 255));
  EXPECT_EQ(terminal.at(10, 11).character, U'\u2580');
  EXPECT_EQ(terminal.at(10, 11).foreground, rgb(0, 0, 0));
  EXPECT_EQ(terminal.at(10, 11).background, rgb(255, 0, 0));
  EXPECT_EQ(terminal.at(10, 12).character, U' ');
}

// Text rows written into the picture read back as text, in the colour of
// their attribute's register, whatever the scale; the picture around them
// stays a picture.
TEST(TerminalGraphicsMode, TextRowsReadAsText) {
  struct Case {
    TerminalSize size;
    int statusRow;  // terminal row of text row 22 (1-based)
    int reportRow;  // of text row 11
  } cases[] = {
      {{80, 25}, 21, 10},
      {{160, 50}, 42, 20},
      {{320, 100}, 84, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size.columns) + "x" + std::to_string(c.size.rows));
    auto snapshot = graphicsSnapshot();
    for (int y = 0; y < 166; ++y)
      for (int x = 0; x < 320; x += 3) setPixel(*snapshot, x, y, 30);
    putText(*snapshot, 21, 0, "Freq.Ratio = 1.5", 15);
    putText(*snapshot, 22, 0, "ColorCycle = 3", 15);
    putText(*snapshot, 23, 0, "Delay Factor = 120", 15);
    putText(*snapshot, 10, 0, "Overflow in module KOVRANT  at address 1", 15);
    VirtualTerminal terminal = replay(renderDisplay(*snapshot, c.size, ColorDepth::TrueColor));
    int rowsPerTextRow = c.statusRow / 21;
    EXPECT_EQ(terminal.rowText(c.statusRow).substr(0, 16), "Freq.Ratio = 1.5");
    EXPECT_EQ(terminal.rowText(c.statusRow + rowsPerTextRow).substr(0, 14), "ColorCycle = 3");
    EXPECT_EQ(terminal.rowText(c.statusRow + 2 * rowsPerTextRow).substr(0, 18), "Delay Factor = 120");
    EXPECT_EQ(terminal.at(c.statusRow, 0).foreground, rgb(0, 170, 0));
    EXPECT_EQ(terminal.at(c.statusRow, 0).background, rgb(0, 0, 0));
    EXPECT_EQ(terminal.rowText(c.reportRow).substr(0, 40), "Overflow in module KOVRANT  at address 1");
    for (int k = 1; k < rowsPerTextRow; ++k)  // the rest of the text row's band is blank
      for (int column = 0; column < c.size.columns; ++column) EXPECT_FALSE(lit(terminal.at(c.reportRow + k, column)));
    EXPECT_TRUE(lit(terminal.at(c.reportRow - 1, 0)));  // picture above and below
    EXPECT_TRUE(lit(terminal.at(c.reportRow + rowsPerTextRow, 0)));
  }
}

}  // namespace

namespace {

// Text in the graphics mode as the display writes it: the characters, and
// their glyphs in the pixels (here each glyph a solid 8x8 block).
void putGlyphText(DisplaySnapshot& s, int row, int column, std::string_view text, std::uint8_t attribute) {
  putText(s, row, column, text, attribute);
  for (std::size_t i = 0; i < text.size(); ++i)
    for (int y = row * 8; y < row * 8 + 8; ++y)
      for (int x = (column + static_cast<int>(i)) * 8; x < (column + static_cast<int>(i)) * 8 + 8; ++x)
        setPixel(s, x, y, attribute);
}

bool isBraille(char32_t ch) { return ch > 0x2800 && ch <= 0x28FF; }

// Whatever the scale, the pixels of text rows never show as dots: a cell
// row that reaches from the picture into a text row shows only the
// picture's part, and the text still reads once as text.
TEST(TerminalGraphicsMode, TextPixelsNeverShowAsDots) {
  std::vector<TerminalSize> sizes = {{90, 28}, {100, 30}, {150, 48}, {159, 49}, {320, 100}};
  for (int rows = 25; rows <= 50; ++rows) sizes.push_back({160, rows});  // every braille row count
  for (TerminalSize size : sizes) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
    auto snapshot = graphicsSnapshot();
    putGlyphText(*snapshot, 10, 0, "Overflow in module", 15);
    putGlyphText(*snapshot, 21, 0, "Freq.Ratio = 1.5", 15);
    putGlyphText(*snapshot, 22, 0, "ColorCycle = 3", 15);
    putGlyphText(*snapshot, 23, 0, "Delay Factor = 120", 15);
    PictureLayout layout = pictureLayout(size);

    VirtualTerminal textOnly = replay(renderDisplay(*snapshot, size, ColorDepth::TrueColor));
    int dotted = 0;
    for (int row = 0; row < layout.rows; ++row)
      for (int column = 0; column < layout.columns; ++column) {
        const Cell& cell = textOnly.at(row, column);
        dotted += isBraille(cell.character) || cell.character == U'\u2580' || cell.background != rgb(0, 0, 0);
      }
    EXPECT_EQ(dotted, 0);
    for (std::string_view text : {"Overflow in module", "Freq.Ratio = 1.5", "ColorCycle = 3", "Delay Factor = 120"}) {
      int found = 0;
      for (int row = 0; row < layout.rows; ++row) found += textOnly.rowText(row).substr(0, text.size()) == text;
      EXPECT_EQ(found, 1) << text;
    }

    // The picture's pixel rows right above the text rows still show.
    for (int x = 0; x < 320; ++x) {
      setPixel(*snapshot, x, 79, 30);
      setPixel(*snapshot, x, 165, 30);
    }
    VirtualTerminal withLines = replay(renderDisplay(*snapshot, size, ColorDepth::TrueColor));
    int fullRows = 0;
    for (int row = 0; row < layout.rows; ++row) {
      bool full = true;
      for (int column = 0; column < layout.columns; ++column) full = full && lit(withLines.at(row, column));
      fullRows += full;
    }
    EXPECT_EQ(fullRows, 2);
  }
}

}  // namespace

namespace {

// The words on the screen, in reading order, one blank between them.
std::string shownWords(const VirtualTerminal& terminal) {
  std::string words;
  for (int row = 0; row < terminal.rows(); ++row) {
    std::string text = terminal.rowText(row);
    std::size_t at = 0;
    while ((at = text.find_first_not_of(' ', at)) != std::string::npos) {
      std::size_t end = text.find(' ', at);
      if (!words.empty()) words += ' ';
      words += text.substr(at, end == std::string::npos ? std::string::npos : end - at);
      at = end;
    }
  }
  return words;
}

// The notice for a small terminal is shown whole, never cut off, down to a
// single cell: shorter wordings take over as the terminal shrinks.
TEST(TerminalFrames, SmallTerminalNoticeFitsEverySize) {
  struct Case {
    TerminalSize size;
    std::string words;
  } cases[] = {
      {{79, 24}, "This terminal is 79x24. Please make it at least 80x25 to see the screen."},
      {{200, 1}, "This terminal is 200x1. Please make it at least 80x25 to see the screen."},
      {{20, 5}, "This terminal is 20x5. Please make it at least 80x25 to see the screen."},
      {{12, 5}, "Please make the terminal at least 80x25."},
      {{10, 3}, "Needs 80x25"},
      {{11, 1}, "Needs 80x25"},
      {{5, 1}, "80x25"},
      {{3, 2}, "80x 25"},
      {{2, 2}, "!"},
      {{1, 40}, "!"},
      {{1, 1}, "!"},
  };
  auto snapshot = textSnapshot();
  putText(*snapshot, 0, 0, "Hello", 0x1F);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size.columns) + "x" + std::to_string(c.size.rows));
    VirtualTerminal terminal = replay(renderDisplay(*snapshot, c.size, ColorDepth::TrueColor));
    EXPECT_EQ(shownWords(terminal), c.words);
  }
}

}  // namespace

namespace {

// Each set sends what it holds as itself, in one byte, and '?' for the rest.
TEST(TerminalCharacterSet, SendsWhatTheSetHolds) {
  struct Case {
    const char* codeset;
    char32_t character;
    std::string bytes;
  } cases[] = {
      {"UTF-8", U'\u2591', "\xe2\x96\x91"}, {"utf8", U'\u2801', "\xe2\xa0\x81"},
      {"ISO-8859-1", U'\u00e9', "\xe9"},    {"ISO-8859-1", U'\u2591', "?"},
      {"ISO-8859-1", U'\u2801', "?"},       {"ISO-8859-1", U'A', "A"},
      {"ANSI_X3.4-1968", U'\u00e9', "?"},   {"ANSI_X3.4-1968", U'~', "~"},
      {"KOI8-R", U'\u2591', "\x90"},        {"KOI8-R", U'\u00e9', "?"},
      {"CP437", U'\u2580', "\xdf"},         {"EUC-JP", U'\u2554', "?"},  // two bytes there: wide
      {"NO-SUCH-SET", U'\u00e9', "?"},      {"NO-SUCH-SET", U'z', "z"},
  };
  for (const Case& c : cases) {
    CharacterSet set(c.codeset);
    std::string out;
    set.append(out, c.character);
    EXPECT_EQ(out, c.bytes) << c.codeset << " U+" << std::hex << static_cast<unsigned>(c.character);
    EXPECT_EQ(set.canShow(c.character), c.bytes != "?") << c.codeset;
  }
}

TEST(TerminalCharacterSet, PictureFollowsWhatTheSetCanShow) {
  struct Case {
    const char* codeset;
    TerminalSize size;
    PictureKind kind;
  } cases[] = {
      {"UTF-8", {160, 50}, PictureKind::Braille},        {"ISO-8859-1", {160, 50}, PictureKind::Blocks},
      {"ANSI_X3.4-1968", {80, 25}, PictureKind::Blocks}, {"UTF-8", {320, 100}, PictureKind::HalfBlocks},
      {"CP437", {320, 100}, PictureKind::HalfBlocks},    {"ISO-8859-1", {320, 100}, PictureKind::Blocks},
      {"ISO-8859-1", {79, 25}, PictureKind::TooSmall},
  };
  for (const Case& c : cases) {
    PictureLayout layout = pictureLayout(c.size, CharacterSet(c.codeset));
    EXPECT_EQ(layout.kind, c.kind) << c.codeset << " " << c.size.columns << "x" << c.size.rows;
    // The same cells as the picture would take in UTF-8.
    EXPECT_EQ(layout.columns, pictureLayout(c.size).columns);
    EXPECT_EQ(layout.rows, pictureLayout(c.size).rows);
  }
}

// The text screen on an ISO-8859-1 terminal: PC characters the set holds
// as themselves, the others as '?', and no UTF-8 at all (which would read
// as two characters each).
TEST(TerminalCharacterSet, TextScreenInLatin1) {
  CharacterSet latin1("ISO-8859-1");
  auto snapshot = textSnapshot();
  const std::uint8_t codes[] = {'A', 0x82, 0xB0, 0xC9, 0xE1, 0xAB, 0x01};
  for (std::size_t i = 0; i < std::size(codes); ++i) {
    snapshot->characters[i] = codes[i];
    snapshot->attributes[i] = 0x1F;
  }
  CellGrid grid = renderDisplay(*snapshot, {80, 25}, ColorDepth::Indexed256, latin1);
  VirtualTerminal terminal(80, 25, VirtualTerminal::Encoding::Latin1);
  terminal.feed(encodeFrame(nullptr, grid, latin1));
  EXPECT_TRUE(terminal.unknown().empty()) << terminal.unknown().front();
  EXPECT_TRUE(terminal.shows(grid));
  const std::string expected = "A\u00e9??\u00df\u00bd? ";
  EXPECT_EQ(terminal.rowText(0).substr(0, expected.size()), expected);
}

// The picture on an ASCII terminal (LANG=C): coloured blanks, one block per
// cell, scaled as braille would be; lines stay lines, text stays text, and
// every byte sent is ASCII.
TEST(TerminalCharacterSet, PictureInAscii) {
  CharacterSet ascii("ANSI_X3.4-1968");
  for (TerminalSize size :
       {TerminalSize{80, 25}, TerminalSize{100, 30}, TerminalSize{160, 50}, TerminalSize{320, 100}}) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
    auto snapshot = graphicsSnapshot();
    snapshot->palette[20] = graphics::Rgb6{63, 0, 0};
    for (int x = 0; x < 320; ++x) setPixel(*snapshot, x, 99, 20);
    for (int y = 0; y < 166; ++y) setPixel(*snapshot, 201, y, 20);
    putGlyphText(*snapshot, 21, 0, "Freq.Ratio = 1.5", 15);
    PictureLayout layout = pictureLayout(size, ascii);
    CellGrid grid = renderDisplay(*snapshot, size, ColorDepth::TrueColor, ascii);
    std::string bytes = encodeFrame(nullptr, grid, ascii);
    int high = 0;
    for (unsigned char byte : bytes) high += byte >= 0x80;
    EXPECT_EQ(high, 0);
    VirtualTerminal terminal = replay(grid);

    int fullRows = 0, otherColours = 0, text = -1;
    for (int row = 0; row < layout.rows; ++row) {
      bool full = true;
      for (int column = 0; column < layout.columns; ++column) {
        std::uint32_t background = terminal.at(row, column).background;
        full = full && background == rgb(255, 0, 0);
        otherColours += background != rgb(255, 0, 0) && background != rgb(0, 0, 0);
      }
      fullRows += full;
      if (terminal.rowText(row).substr(0, 16) == "Freq.Ratio = 1.5") text = row;
    }
    // Down the picture to its last row (pixel row 165): one red column.
    int lastPictureRow = 165 * layout.rows / 200;
    int fullColumns = 0;
    for (int column = 0; column < layout.columns; ++column) {
      bool full = true;
      for (int row = 0; row <= lastPictureRow; ++row)
        full = full && terminal.at(row, column).background == rgb(255, 0, 0);
      fullColumns += full;
    }
    EXPECT_EQ(fullRows, 1);
    EXPECT_EQ(fullColumns, 1);
    EXPECT_EQ(otherColours, 0);  // the glyphs' pixels show nowhere as blocks
    EXPECT_GT(text, lastPictureRow);
  }
}

}  // namespace

namespace {

// The set comes from LC_ALL, LC_CTYPE or LANG; a locale that is not
// installed still names the set the terminal was most likely given.
TEST(TerminalCharacterSet, ComesFromTheLocale) {
  struct Case {
    const char* lcAll;
    const char* lang;
    bool utf8;
    std::string name;
  } cases[] = {
      {"C.UTF-8", nullptr, true, "UTF-8"},         {nullptr, "C.UTF-8", true, "UTF-8"},
      {"C", "C.UTF-8", false, "ANSI_X3.4-1968"},   {nullptr, "C", false, "ANSI_X3.4-1968"},
      {nullptr, nullptr, false, "ANSI_X3.4-1968"}, {"xx_YY.ISO-8859-1@euro", nullptr, false, "ISO-8859-1"},
      {nullptr, "xx_YY.utf8", true, "utf8"},
  };
  struct Saved {
    const char* name;
    std::optional<std::string> value;
  } saved[] = {{"LC_ALL", {}}, {"LC_CTYPE", {}}, {"LANG", {}}};
  for (Saved& s : saved)
    if (const char* value = std::getenv(s.name)) s.value = value;
  for (const Case& c : cases) {
    unsetenv("LC_CTYPE");
    c.lcAll ? setenv("LC_ALL", c.lcAll, 1) : unsetenv("LC_ALL");
    c.lang ? setenv("LANG", c.lang, 1) : unsetenv("LANG");
    CharacterSet set = CharacterSet::fromLocale();
    EXPECT_EQ(set.isUtf8(), c.utf8) << (c.lcAll ? c.lcAll : "-") << " " << (c.lang ? c.lang : "-");
    EXPECT_EQ(set.name(), c.name);
  }
  for (const Saved& s : saved) s.value ? setenv(s.name, s.value->c_str(), 1) : unsetenv(s.name);
}

}  // namespace
