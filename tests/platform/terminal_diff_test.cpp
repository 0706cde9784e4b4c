// The terminal's incremental frames against full redraws: over seeded
// random sequences of changes to the display model (cells, attributes and
// blink, pixels, both palettes, the cursor, the modes), the grid that
// re-rendering only the changed rows gives equals a whole render, and the
// screen that the changed-cells-only bytes leave on a terminal equals the
// one that a full redraw of the same frame gives.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "graphics/display_adapter.h"
#include "platform/terminal/screen_render.h"
#include "virtual_terminal.h"

namespace {

using graphics::DisplaySnapshot;
using namespace platform::terminal;
using testing_support::VirtualTerminal;

// The first row where two grids of one size differ, or -1.
int firstDifferentRow(const CellGrid& a, const CellGrid& b) {
  for (int row = 0; row < a.rows; ++row)
    for (int column = 0; column < a.columns; ++column)
      if (!(a.at(row, column) == b.at(row, column))) return row;
  return -1;
}

// Random changes to a snapshot, as the program could make them. Attributes
// come mostly from a few pairs that differ in blink alone, and colours from
// a few values, so that neighbouring cells often share a pen but for one
// of its parts.
class ModelChanges {
 public:
  explicit ModelChanges(std::uint32_t seed) : random_(seed) {}

  void apply(DisplaySnapshot& s) {
    // clang-format off
    switch (below(12)) {
      case 0: case 1: case 2: cellRun(s); break;
      case 3: blinkRun(s); break;
      case 4: case 5: pixels(s); break;
      case 6: pixelLine(s); break;
      case 7: palette(s); break;
      case 8: cursorPosition(s); break;
      case 9: cursorShape(s); break;
      case 10: if (below(4) == 0) mode(s); break;
      default: break;  // a frame without changes
    }
    // clang-format on
  }

  // The model right after a mode is set.
  static void setMode(DisplaySnapshot& s, std::uint8_t biosMode) {
    s.biosMode = biosMode;
    s.columns = biosMode == graphics::biosText80 ? 80 : 40;
    s.characters.fill(' ');
    s.attributes.fill(biosMode == graphics::biosGraphics256 ? 0 : 0x07);
    s.pixels.fill(0);
    s.cursorRow = s.cursorColumn = 0;
  }

 private:
  int below(int n) { return static_cast<int>(random_() % static_cast<std::uint32_t>(n)); }

  std::uint8_t attribute(const DisplaySnapshot& s) {
    if (s.biosMode == graphics::biosGraphics256) {
      constexpr std::uint8_t inPicture[] = {15, 15, 15, 16, 20, 33, 1};
      return below(5) == 0 ? static_cast<std::uint8_t>(below(256)) : inPicture[below(7)];
    }
    constexpr std::uint8_t paired[] = {0x07, 0x87, 0x1F, 0x9F, 0x4E, 0xCE, 0x70, 0xF0, 0x00, 0x80};
    return below(4) == 0 ? static_cast<std::uint8_t>(below(256)) : paired[below(10)];
  }

  std::uint8_t character() {
    // Letters, blanks, box and block characters, accented letters, and codes
    // that are control characters in ASCII.
    constexpr std::uint8_t codes[] = {' ',  ' ',  'A',  'z',  '0',  '.',  0x00, 0x01, 0x07, 0x0A,
                                      0x0D, 0x1B, 0x7F, 0x82, 0x9B, 0xB0, 0xC9, 0xDB, 0xE1, 0xFF};
    return below(3) == 0 ? static_cast<std::uint8_t>(below(256)) : codes[below(std::size(codes))];
  }

  std::size_t cellIndex(const DisplaySnapshot& s, int row, int column) {
    return static_cast<std::size_t>(row * s.columns + column);
  }

  void cellRun(DisplaySnapshot& s) {
    int row = below(s.rows), column = below(s.columns);
    int length = 1 + below(12);
    bool oneAttribute = below(2) == 0;
    std::uint8_t shared = attribute(s);
    for (int k = 0; k < length && column + k < s.columns; ++k) {
      s.characters[cellIndex(s, row, column + k)] = character();
      s.attributes[cellIndex(s, row, column + k)] = oneAttribute ? shared : attribute(s);
    }
  }

  void blinkRun(DisplaySnapshot& s) {
    int row = below(s.rows), column = below(s.columns);
    int length = 1 + below(20);
    for (int k = 0; k < length && column + k < s.columns; k += 1 + below(2))
      s.attributes[cellIndex(s, row, column + k)] ^= 0x80;
  }

  void setPixel(DisplaySnapshot& s, int x, int y, std::uint8_t value) {
    s.pixels[static_cast<std::size_t>(y * graphics::pixelWidth + x)] = value;
  }

  std::uint8_t pixelValue() {
    constexpr std::uint8_t values[] = {0, 16, 17, 20, 33, 15, 1};
    return below(4) == 0 ? static_cast<std::uint8_t>(below(256)) : values[below(7)];
  }

  void pixels(DisplaySnapshot& s) {
    int count = 1 + below(40);
    int x0 = below(graphics::pixelWidth), y0 = below(graphics::pixelHeight);
    for (int i = 0; i < count; ++i)
      setPixel(s, (x0 + below(16)) % graphics::pixelWidth, (y0 + below(16)) % graphics::pixelHeight, pixelValue());
  }

  void pixelLine(DisplaySnapshot& s) {
    std::uint8_t value = pixelValue();
    if (below(2) == 0) {
      int y = below(graphics::pixelHeight);
      for (int x = below(graphics::pixelWidth); x < graphics::pixelWidth; ++x) setPixel(s, x, y, value);
    } else {
      int x = below(graphics::pixelWidth);
      for (int y = below(graphics::pixelHeight); y < graphics::pixelHeight; ++y) setPixel(s, x, y, value);
    }
  }

  void palette(DisplaySnapshot& s) {
    constexpr graphics::Rgb6 colors[] = {{0, 0, 0}, {63, 0, 63}, {0, 63, 0}, {24, 48, 24}, {63, 63, 63}, {0, 0, 42}};
    if (below(2) == 0) {
      constexpr int registers[] = {0, 1, 15, 16, 17, 20, 33};
      int index = below(3) == 0 ? below(256) : registers[below(7)];
      s.palette[static_cast<std::size_t>(index)] =
          below(3) == 0 ? graphics::Rgb6{static_cast<std::uint8_t>(below(64)), static_cast<std::uint8_t>(below(64)),
                                         static_cast<std::uint8_t>(below(64))}
                        : colors[below(6)];
    } else {
      s.textPalette[static_cast<std::size_t>(below(16))] = static_cast<std::uint8_t>(below(64));
    }
  }

  void cursorPosition(DisplaySnapshot& s) {
    // Now and then off the grid, where it is not shown.
    s.cursorRow = below(10) == 0 ? s.rows + below(3) : below(s.rows);
    s.cursorColumn = below(10) == 0 ? s.columns + below(3) : below(s.columns);
  }

  void cursorShape(DisplaySnapshot& s) {
    constexpr graphics::CursorShape shapes[] = {
        graphics::hiddenCursor, graphics::underlineCursor, graphics::halfBlockCursor, {0, 7}, {6, 7}, {0x23, 5}};
    s.cursorShape = shapes[below(6)];
  }

  void mode(DisplaySnapshot& s) {
    constexpr std::uint8_t modes[] = {graphics::biosText80, graphics::biosGraphics256, 0x01};
    setMode(s, modes[below(3)]);
  }

  std::mt19937 random_;
};

std::string describe(const Cell& cell) {
  std::ostringstream out;
  out << "U+" << std::hex << static_cast<std::uint32_t>(cell.character) << " fg " << cell.foreground << " bg "
      << cell.background << (cell.blink ? " blinking" : "");
  return out.str();
}

::testing::AssertionResult sameScreen(const VirtualTerminal& shown, const VirtualTerminal& redrawn) {
  for (int row = 0; row < redrawn.rows(); ++row)
    for (int column = 0; column < redrawn.columns(); ++column)
      if (!(shown.at(row, column) == redrawn.at(row, column)))
        return ::testing::AssertionFailure()
               << "cell " << row << "," << column << ": " << describe(shown.at(row, column))
               << " where a full redraw shows " << describe(redrawn.at(row, column));
  if (shown.cursorVisible() != redrawn.cursorVisible())
    return ::testing::AssertionFailure() << "cursor " << (shown.cursorVisible() ? "shown" : "hidden");
  if (redrawn.cursorVisible() &&
      (shown.cursorRow() != redrawn.cursorRow() || shown.cursorColumn() != redrawn.cursorColumn() ||
       shown.cursorShape() != redrawn.cursorShape()))
    return ::testing::AssertionFailure() << "cursor at " << shown.cursorRow() << "," << shown.cursorColumn()
                                         << " shape " << shown.cursorShape() << " where a full redraw has "
                                         << redrawn.cursorRow() << "," << redrawn.cursorColumn() << " shape "
                                         << redrawn.cursorShape();
  return ::testing::AssertionSuccess();
}

struct DiffCase {
  const char* name;
  std::uint32_t seed;
  TerminalSize size;
  ColorDepth depth;
  int steps;
  bool blocks = false;
};

void PrintTo(const DiffCase& c, std::ostream* out) {
  *out << c.name << " (seed " << c.seed << ", " << c.size.columns << "x" << c.size.rows << ", " << c.steps << " steps)";
}

class IncrementalFrames : public ::testing::TestWithParam<DiffCase> {};

TEST_P(IncrementalFrames, LeaveTheScreenOfAFullRedraw) {
  const DiffCase& c = GetParam();
  ModelChanges changes(c.seed);
  auto snapshot = std::make_unique<DisplaySnapshot>();
  ModelChanges::setMode(*snapshot, graphics::biosText80);
  snapshot->textPalette = graphics::standardTextPalette;
  snapshot->cursorShape = graphics::hiddenCursor;

  const CharacterSet& charset = CharacterSet::utf8();
  CellScreen screen;
  VirtualTerminal terminal(c.size.columns, c.size.rows);
  terminal.feed(screen.frame(*snapshot, c.size, c.depth, charset, c.blocks));

  for (int step = 1; step <= c.steps; ++step) {
    int count = 1 + static_cast<int>(step % 4);
    for (int i = 0; i < count; ++i) changes.apply(*snapshot);
    // Now and then the screen shows something else (an image's surroundings).
    if (step % 50 == 0) terminal.feed(screen.show(CellGrid(c.size.columns, c.size.rows, c.depth), charset));
    CellGrid whole = renderDisplay(*snapshot, c.size, c.depth, charset, c.blocks);
    std::string bytes = screen.frame(*snapshot, c.size, c.depth, charset, c.blocks);
    const CellGrid& next = *screen.shown();
    ASSERT_EQ(firstDifferentRow(next, whole), -1) << "step " << step << ": a row left out of the update";
    ASSERT_EQ(next.cursor, whole.cursor) << "step " << step;

    terminal.resetCounts();
    terminal.feed(bytes);
    VirtualTerminal redrawn(c.size.columns, c.size.rows);
    redrawn.feed(encodeFrame(nullptr, next, charset));

    ASSERT_TRUE(redrawn.shows(next)) << "step " << step;
    ASSERT_TRUE(sameScreen(terminal, redrawn)) << "step " << step;
    ASSERT_TRUE(terminal.unknown().empty()) << "step " << step << ": " << terminal.unknown().front();
    ASSERT_EQ(terminal.printedOutsideBracket(), 0) << "step " << step;
    ASSERT_FALSE(terminal.bracketOpen()) << "step " << step;
  }
}

// Few colours make neighbouring cells share colours more often, and so
// leave more to the rest of the pen.
const DiffCase diffCases[] = {
    {"Braille80x25Ansi16", 1, {80, 25}, ColorDepth::Ansi16, 300},
    {"Braille80x25Indexed256", 2, {80, 25}, ColorDepth::Indexed256, 300},
    {"Braille100x30TrueColor", 3, {100, 30}, ColorDepth::TrueColor, 300},
    {"Braille160x50Ansi16", 4, {160, 50}, ColorDepth::Ansi16, 200},
    {"HalfBlocks320x100TrueColor", 5, {320, 100}, ColorDepth::TrueColor, 100},
    {"HalfBlocks320x100Ansi16", 6, {320, 100}, ColorDepth::Ansi16, 100},
    {"Blocks100x30TrueColor", 7, {100, 30}, ColorDepth::TrueColor, 200, true},
    // The text screen centred, with an even and an odd surplus.
    {"Centred120x41TrueColor", 8, {120, 41}, ColorDepth::TrueColor, 200},
    {"Centred81x26Ansi16", 9, {81, 26}, ColorDepth::Ansi16, 200},
};

INSTANTIATE_TEST_SUITE_P(Sequences, IncrementalFrames, ::testing::ValuesIn(diffCases),
                         [](const ::testing::TestParamInfo<DiffCase>& test) { return std::string(test.param.name); });

}  // namespace
