/*
 * Drives the console functions against the display model and reads back where text lands, in which
 * colours, and where the cursor ends, in 80-column text and in 40-column graphics. A typical test
 * sets the window, colours or cursor, prints, then compares display cells and console state with
 * literal values. Console state is reached through one global accessor, so the tests count on the
 * fixture to start them from the defaults. Refused arguments end the program, and the
 * parameterised suites run such calls through a helper that catches the exit and lets the test
 * inspect what the call left unchanged.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "console/console.h"
#include "graphics/display_adapter.h"
#include "graphics/font.h"
#include "graphics/screen.h"
#include "runtime/os_services.h"
#include "support/program_fixture.h"

namespace {

using console::PrintSeparator;
using testing_support::key;

// Rows and columns in these helpers are 1-based like the console's own, while pixel takes x and y
// from 0. A cell therefore starts at pixel 8 * (column - 1), 8 * (row - 1).
class ConsoleOutput : public testing_support::ProgramFixture {
 protected:
  const console::ConsoleState& state() const { return console::consoleState(); }

  // The column may be one more than the screen is wide, for example 81 after a full row of 80. The
  // hardware cursor does not follow it there, so the two helpers then need different arguments.
  void expectCursor(int row, int column) const {
    EXPECT_EQ(state().cursorRow, row);
    EXPECT_EQ(state().cursorColumn, column);
  }

  // The display's own cursor is 0-based and never beyond the last column.
  void expectHardwareCursor(int row, int column) const {
    EXPECT_EQ(graphics::display().cursorRow(), row - 1);
    EXPECT_EQ(graphics::display().cursorColumn(), column - 1);
  }

  // "row 07": a label of six characters in column 1 of each row, written
  // while the whole screen is the window.
  static std::string label(int row) { return (row < 10 ? "row 0" : "row ") + std::to_string(row); }
  // The semicolon leaves the cursor behind the label. An end of line on row 24 or 25 would scroll
  // the window and shift the labels already written.
  void labelRows(int first, int last) {
    for (int row = first; row <= last; ++row) {
      console::moveCursor(row, 1);
      console::printString(label(row), PrintSeparator::Semicolon);
    }
  }

  // Runs body, which must stop the program with a run-time error.
  void expectIllegalFunctionCall(const std::function<void()>& body) {
    script(key('x'));  // answers "Hit any key to return to system"
    // The exit comes back as a result and does not end the test process, so the caller can still
    // look at the console state and the screen after the failed call.
    testing_support::RunResult result = run(body);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(runtime::os::exitMessage().find("Illegal function call"), std::string::npos)
        << runtime::os::exitMessage();
  }

  void enterGraphics() {
    graphics::setScreenMode(graphics::ScreenMode::Graphics256);
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_EQ(state().screenColumns, 40);
  }

  // The cell (row, column) of the picture as drawn: attribute where the glyph
  // of ch has a pixel, 0 elsewhere.
  void expectGlyph(int row, int column, std::uint8_t ch, std::uint8_t attribute) const {
    // Bit 0x80 of a glyph line is its leftmost pixel. For row 2, column 1 the loop covers x 0 to 7
    // and y 8 to 15, and it stops at the first wrong pixel.
    const graphics::Glyph8x8& glyph = graphics::glyph8x8(ch);
    for (int line = 0; line < 8; ++line)
      for (int x = 0; x < 8; ++x) {
        std::uint8_t expected = (glyph[line] & (0x80 >> x)) ? attribute : 0;
        ASSERT_EQ(pixel(8 * (column - 1) + x, 8 * (row - 1) + line), expected)
            << "cell " << row << "," << column << " line " << line << " x " << x;
      }
  }

  // Returns a bool and asserts nothing itself, so that a test can also demand the opposite, that a
  // cell is not blank.
  bool cellPixelsAll(int row, int column, std::uint8_t attribute) const {
    for (int line = 0; line < 8; ++line)
      for (int x = 0; x < 8; ++x)
        if (pixel(8 * (column - 1) + x, 8 * (row - 1) + line) != attribute) return false;
    return true;
  }
};

TEST_F(ConsoleOutput, StartsInTextWithTheDefaultWindow) {
  EXPECT_EQ(state().screenColumns, 80);
  EXPECT_EQ(state().screenRows, 25);
  // The default window ends at row 24 although the screen has 25 rows. Row 25 takes part in
  // neither scrolling nor the normal line flow.
  EXPECT_EQ(state().windowTop, 1);
  EXPECT_EQ(state().windowBottom, 24);
  EXPECT_EQ(state().textAttribute, 0x07);
  EXPECT_EQ(state().fillAttribute, 0x07);
  expectCursor(1, 1);
}

TEST_F(ConsoleOutput, ItemThatDoesNotFitStartsOnTheNextRow) {
  // An item fits when start column + length - 1 is at most 80: from column 71 ten characters end
  // at 80 and stay, from 72 they would end at 81 and move to the next row whole.
  const struct {
    int startColumn;
    int length;
    bool breaks;
  } cases[] = {
      {75, 10, true},                                   // 6 columns left
      {71, 10, false},                                  // ends exactly in column 80
      {72, 10, true},  {80, 1, false}, {80, 0, false},  // an empty text never breaks
      {2, 80, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("from column " + std::to_string(c.startColumn) + ", length " + std::to_string(c.length));
    console::clearTextWindow();
    console::moveCursor(5, c.startColumn);
    std::string item(static_cast<std::size_t>(c.length), 'x');
    // The distinct last character shows that the end of the item is in place, which a run of equal
    // characters could not.
    if (!item.empty()) item.back() = 'E';
    console::printString(item, PrintSeparator::Semicolon);
    int row = c.breaks ? 6 : 5;
    int column = c.breaks ? 1 : c.startColumn;
    if (c.length > 0) {
      EXPECT_EQ(textAt(row, column, c.length), item);
      if (c.breaks) {
        EXPECT_EQ(rowText(5), std::string(80, ' '));
      }
    }
    // The cursor ends one past the text. Ten characters from column 71 leave it at 81 on the same
    // row, and the empty text leaves it at 80.
    expectCursor(row, column + c.length);
  }
}

TEST_F(ConsoleOutput, NumberDoesNotSplitIn40Columns) {
  enterGraphics();
  // " 90 " needs four columns and only 38 to 40 are left, so it goes to row 4 whole and the three
  // cells stay blank.
  console::moveCursor(3, 38);
  console::printSingle(90.0f, PrintSeparator::Semicolon);
  EXPECT_EQ(textAt(4, 1, 4), " 90 ");
  EXPECT_EQ(textAt(3, 38, 3), "   ");
  expectCursor(4, 5);
}

TEST_F(ConsoleOutput, FullRowLeavesThePendingWrap) {
  console::moveCursor(3, 1);
  console::printString(std::string(80, 'a'), PrintSeparator::Semicolon);
  // Column 81 records a row that is full but not yet left. The move to the next row waits for the
  // next character, and until then the hardware cursor stays on column 80.
  expectCursor(3, 81);
  expectHardwareCursor(3, 80);

  // The next character moves on first.
  console::printString("b", PrintSeparator::Semicolon);
  EXPECT_EQ(rowText(3), std::string(80, 'a'));
  EXPECT_EQ(textAt(4, 1, 1), "b");
  expectCursor(4, 2);
  expectHardwareCursor(4, 2);
}

TEST_F(ConsoleOutput, FullRowWithEndOfLineBreaksOnce) {
  console::moveCursor(3, 1);
  console::printString(std::string(80, 'a'), PrintSeparator::EndOfLine);
  // The end of line uses up the pending wrap. If both counted, the cursor would be on row 5 and
  // row 4 would stay empty.
  expectCursor(4, 1);
  console::printString("next", PrintSeparator::EndOfLine);
  EXPECT_EQ(textAt(4, 1, 4), "next");
  expectCursor(5, 1);
}

TEST_F(ConsoleOutput, TextLongerThanALineWrapsInside) {
  // 85 characters cannot fit on any row, so the text is split: 80 fill row 2 and five go on in row
  // 3. Reading six cells there also shows that nothing follows them.
  std::string text(80, 'a');
  text += "bcdef";
  console::moveCursor(2, 1);
  console::printString(text, PrintSeparator::Semicolon);
  EXPECT_EQ(rowText(2), std::string(80, 'a'));
  EXPECT_EQ(textAt(3, 1, 6), "bcdef ");
  expectCursor(3, 6);
}

TEST_F(ConsoleOutput, CommaMovesToTheNextZoneThatStillFits) {
  // Zones are 14 columns wide and start at 1, 15, 29, 43 and 57. A zone counts only if it fits
  // whole: after 57 the next would span 71 to 84, past column 80, and in 40 columns the one at 29
  // would end at 42. The line breaks instead.
  const struct {
    bool graphics;
    int column;
    int landsOn;  // 0: the line breaks
  } cases[] = {
      {false, 1, 15},  {false, 14, 15}, {false, 15, 29}, {false, 29, 43}, {false, 43, 57},
      {false, 56, 57}, {false, 57, 0},  {false, 70, 0},  {false, 71, 0},  {false, 80, 0},
      {true, 1, 15},   {true, 14, 15},  {true, 15, 0},   {true, 28, 0},   {true, 40, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.graphics ? "40" : "80") + " columns, from column " + std::to_string(c.column));
    // The graphics rows come last in the table because the loop does not switch back to text mode.
    if (c.graphics) enterGraphics();
    console::moveCursor(10, c.column);
    console::printString("", PrintSeparator::Comma);
    if (c.landsOn == 0)
      expectCursor(11, 1);
    else
      expectCursor(10, c.landsOn);
  }
}

TEST_F(ConsoleOutput, CommaAfterAFullRowBreaks) {
  console::moveCursor(3, 1);
  // The comma also uses up the pending wrap. It goes to column 1 of the next row and does not then
  // skip on to the zone at 15.
  console::printString(std::string(80, 'a'), PrintSeparator::Comma);
  expectCursor(4, 1);
}

TEST_F(ConsoleOutput, CommaBlanksOverwriteInTheCurrentColours) {
  console::moveCursor(2, 1);
  console::printString(std::string(20, 'x'), PrintSeparator::Semicolon);
  console::setTextColor(15, 1);
  console::moveCursor(2, 3);
  console::printString("ab", PrintSeparator::Comma);
  // "ab" takes columns 3 and 4, and the comma writes ten blanks over columns 5 to 14. The x in
  // column 15, where the cursor stops, keeps its old text and colour.
  EXPECT_EQ(textAt(2, 1, 20), "xxab          xxxxxx");
  for (int column = 3; column <= 14; ++column) EXPECT_EQ(attributeAt(2, column), 0x1F) << column;
  EXPECT_EQ(attributeAt(2, 15), 0x07);
  expectCursor(2, 15);
}

TEST_F(ConsoleOutput, DialogueLineEndsAfterItsNumber) {
  // The comma moves to column 15, the 28 characters of the label end at 42, and the number with
  // its sign position and trailing blank takes 43 to 46.
  console::moveCursor(7, 1);
  console::printString("", PrintSeparator::Comma);
  console::printString("Color Change Cycle Period = ", PrintSeparator::Semicolon);
  console::printInteger(12, PrintSeparator::EndOfLine);
  EXPECT_EQ(textAt(7, 15, 32), "Color Change Cycle Period =  12 ");
  EXPECT_EQ(textAt(7, 43, 4), " 12 ");
  expectCursor(8, 1);
}

TEST_F(ConsoleOutput, ScrollingStaysInsideTheWindow) {
  console::setTextColor(15, 1);
  console::clearTextWindow();
  labelRows(1, 25);
  console::setTextWindow(19, 24);
  // Column 8 leaves one blank after the six-character label, so the row reads "row 24 last" before
  // the scroll moves it to row 23.
  console::moveCursor(24, 8);
  console::printString("last", PrintSeparator::EndOfLine);

  for (int row = 1; row <= 18; ++row) EXPECT_EQ(textAt(row, 1, 6), label(row)) << row;
  // The window's rows move up by one and the label of row 19 is lost. Rows 18 and 25 border the
  // window and must not change.
  for (int row = 19; row <= 22; ++row) EXPECT_EQ(textAt(row, 1, 6), label(row + 1)) << row;
  EXPECT_EQ(textAt(23, 1, 11), "row 24 last");
  EXPECT_EQ(rowText(24), std::string(80, ' '));
  for (int column = 1; column <= 80; ++column) ASSERT_EQ(attributeAt(24, column), 0x1F) << column;
  EXPECT_EQ(textAt(25, 1, 6), "row 25");
  expectCursor(24, 1);
  expectHardwareCursor(24, 1);
}

TEST_F(ConsoleOutput, LineBreakFromTheLastRowScrollsTheWindow) {
  labelRows(1, 25);
  console::setTextWindow(19, 24);
  // Row 25 lies below the window, yet the cursor may be put there. The line break then scrolls
  // rows 19 to 24 and brings the cursor to row 24, while row 25 keeps its text.
  console::moveCursor(25, 8);
  console::printString("!", PrintSeparator::EndOfLine);
  EXPECT_EQ(textAt(25, 1, 8), "row 25 !");
  EXPECT_EQ(textAt(23, 1, 6), label(24));
  EXPECT_EQ(textAt(18, 1, 6), label(18));
  EXPECT_EQ(rowText(24), std::string(80, ' '));
  expectCursor(24, 1);
}

TEST_F(ConsoleOutput, OneRowWindowIsBlankedByAScroll) {
  labelRows(1, 6);
  // Setting the window already puts the cursor on row 5, so the text needs no cursor move. With a
  // single row nothing can move up, and the scroll only blanks it.
  console::setTextWindow(5, 5);
  console::printString("gone", PrintSeparator::EndOfLine);
  EXPECT_EQ(rowText(5), std::string(80, ' '));
  EXPECT_EQ(textAt(4, 1, 6), label(4));
  EXPECT_EQ(textAt(6, 1, 6), label(6));
  expectCursor(5, 1);
}

TEST_F(ConsoleOutput, ClearTextWindowBlanksTheWindowAndTheLastRow) {
  labelRows(1, 25);
  console::setTextColor(15, 1);
  // The clear covers the window's rows 19 to 24 and row 25 below it, in the colours set just
  // before. Rows 1 to 18 keep both their labels and the old attribute 0x07.
  console::setTextWindow(19, 24);
  console::moveCursor(22, 5);
  console::clearTextWindow();
  for (int row = 1; row <= 18; ++row) {
    EXPECT_EQ(textAt(row, 1, 6), label(row)) << row;
    EXPECT_EQ(attributeAt(row, 1), 0x07) << row;
  }
  for (int row = 19; row <= 25; ++row) {
    EXPECT_EQ(rowText(row), std::string(80, ' ')) << row;
    EXPECT_EQ(attributeAt(row, 1), 0x1F) << row;
    EXPECT_EQ(attributeAt(row, 80), 0x1F) << row;
  }
  expectCursor(19, 1);
  expectHardwareCursor(19, 1);
}

TEST_F(ConsoleOutput, ClearWithTheDefaultWindowBlanksTheWholeScreen) {
  labelRows(1, 25);
  console::setTextColor(15, 1);
  console::clearTextWindow();
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(rowText(row), std::string(80, ' ')) << row;
    EXPECT_EQ(attributeAt(row, 40), 0x1F) << row;
  }
  expectCursor(1, 1);
}

TEST_F(ConsoleOutput, SetTextWindowHomesTheCursorAndKeepsTheScreen) {
  labelRows(1, 25);
  // The labels leave the cursor on row 25, so its arrival at row 19, column 1 is the work of this
  // call.
  console::setTextWindow(19, 24);
  EXPECT_EQ(state().windowTop, 19);
  EXPECT_EQ(state().windowBottom, 24);
  expectCursor(19, 1);
  expectHardwareCursor(19, 1);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(textAt(row, 1, 6), label(row)) << row;
}

// Case names for the optional arguments: "15", "None", "Minus1".
std::string argumentName(std::optional<int> value) {
  // GoogleTest allows no minus sign in the name of a parameterised test, so -1 is spelled Minus1.
  if (!value) return "None";
  return *value < 0 ? "Minus" + std::to_string(-*value) : std::to_string(*value);
}

// Two arguments of one console call, row and column or foreground and background depending on the
// suite. An empty optional stands for an argument left out.
struct ArgumentPair {
  std::optional<int> first, second;
};
// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of ArgumentPair.
void PrintTo(const ArgumentPair& c, std::ostream* os) {
  *os << argumentName(c.first) << ", " << argumentName(c.second);
}

class BadTextWindow : public ConsoleOutput, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(BadTextWindow, StopsTheProgram) {
  const int top = GetParam().first, bottom = GetParam().second;
  // A valid window other than the default 1 to 24 comes first, so that a refused call which reset
  // the window would be noticed.
  console::setTextWindow(3, 10);
  console::moveCursor(5, 6);
  expectIllegalFunctionCall([top, bottom] { console::setTextWindow(top, bottom); });
  EXPECT_EQ(state().windowTop, 3);
  EXPECT_EQ(state().windowBottom, 10);
}

// The pairs break one rule each: a top row below 1, a top row under the bottom row, and a bottom
// row past the screen's 25.
INSTANTIATE_TEST_SUITE_P(ConsoleOutput, BadTextWindow,
                         ::testing::Values(std::pair{0, 24}, std::pair{20, 19}, std::pair{19, 26}),
                         [](const auto& test) {
                           return "Rows" + std::to_string(test.param.first) + "To" + std::to_string(test.param.second);
                         });

TEST_F(ConsoleOutput, MoveCursorKeepsWhatIsOmitted) {
  console::setTextWindow(19, 24);
  console::moveCursor(25, 1);
  expectCursor(25, 1);
  console::moveCursor(std::nullopt, 30);
  expectCursor(25, 30);
  console::moveCursor(22, std::nullopt);
  expectCursor(22, 30);
  expectHardwareCursor(22, 30);
}

class BadCursorPosition : public ConsoleOutput, public ::testing::WithParamInterface<ArgumentPair> {};

TEST_P(BadCursorPosition, StopsTheProgramAndTheCursorStays) {
  const std::optional<int> row = GetParam().first, column = GetParam().second;
  // With this window row 18 is on the screen but still refused, while rows 19 to 25 may be
  // addressed.
  console::setTextWindow(19, 24);
  console::moveCursor(20, 7);
  expectIllegalFunctionCall([row, column] { console::moveCursor(row, column); });
  expectCursor(20, 7);
}

// 256 + 20 and 256 + 5 would turn into the valid 20 and 5 if cut to a byte before the range check.
// Column 81 exists only as the pending wrap and cannot be asked for, and -1 is not taken as an
// omitted argument.
INSTANTIATE_TEST_SUITE_P(ConsoleOutput, BadCursorPosition,
                         ::testing::Values(ArgumentPair{18, 1}, ArgumentPair{0, 1}, ArgumentPair{26, 1},
                                           ArgumentPair{256 + 20, 1}, ArgumentPair{20, 0}, ArgumentPair{20, 81},
                                           ArgumentPair{std::nullopt, 256 + 5}, ArgumentPair{-1, std::nullopt}),
                         [](const auto& test) {
                           return "Row" + argumentName(test.param.first) + "Column" + argumentName(test.param.second);
                         });

TEST_F(ConsoleOutput, ErrorReportFollowsWhatWasPrinted) {
  console::moveCursor(3, 1);
  // The full row leaves a pending wrap, and the error report has to honour it: it starts in column
  // 1 of row 4 and overwrites nothing in row 3.
  console::printString(std::string(80, 'a'), PrintSeparator::Semicolon);
  expectIllegalFunctionCall([] { console::moveCursor(0, 0); });
  EXPECT_EQ(rowText(3), std::string(80, 'a'));
  EXPECT_EQ(textAt(4, 1, 21), "Illegal function call");
}

TEST_F(ConsoleOutput, TextColorGivesTheAttributeByte) {
  // The low four bits hold the foreground, bits 4 to 6 the background and bit 7 the blinking. For
  // 20 on 1 that is 20 - 16 = 4, plus 0x10, plus 0x80, giving 0x94; for 7 on 9 the background
  // keeps 9 & 7 = 1, giving 0x17.
  const struct {
    std::optional<int> foreground, background;
    std::uint8_t attribute;
  } cases[] = {
      {15, 1, 0x1F},           {7, 0, 0x07},
      {20, 1, 0x94},                          // 16 and up blink
      {31, 15, 0xFF},          {7, 9, 0x17},  // only three background bits
      {std::nullopt, 4, 0x4F}, {2, std::nullopt, 0x12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.foreground.value_or(-1)) + " on " + std::to_string(c.background.value_or(-1)));
    // Each round starts from 15 on 1, so that an omitted half has a known value to keep:
    // background 4 alone gives 0x4F, foreground 2 alone 0x12.
    console::setTextColor(15, 1);
    console::setTextColor(c.foreground, c.background);
    EXPECT_EQ(state().textAttribute, c.attribute);
    EXPECT_EQ(state().fillAttribute, c.attribute);
  }
}

TEST_F(ConsoleOutput, TextColorShowsOnlyInLaterOutput) {
  console::printString("old", PrintSeparator::Semicolon);
  console::setTextColor(15, 1);
  EXPECT_EQ(attributeAt(1, 1), 0x07);
  console::printString("new", PrintSeparator::Semicolon);
  EXPECT_EQ(attributeAt(1, 3), 0x07);
  EXPECT_EQ(attributeAt(1, 4), 0x1F);
  EXPECT_EQ(attributeAt(1, 6), 0x1F);
}

class BadTextColor : public ConsoleOutput, public ::testing::WithParamInterface<ArgumentPair> {};

TEST_P(BadTextColor, StopsTheProgram) {
  const std::optional<int> foreground = GetParam().first, background = GetParam().second;
  console::setTextColor(14, 2);
  expectIllegalFunctionCall([foreground, background] { console::setTextColor(foreground, background); });
  EXPECT_EQ(state().textAttribute, 0x2E);
}

// Foreground 31 and background 15 are the highest values accepted, so 32 and 16 are the first
// refused. Leaving out both arguments is an error too, though either one may be omitted.
INSTANTIATE_TEST_SUITE_P(ConsoleOutput, BadTextColor,
                         ::testing::Values(ArgumentPair{std::nullopt, std::nullopt}, ArgumentPair{32, 1},
                                           ArgumentPair{15, 16}, ArgumentPair{-1, 1}, ArgumentPair{15, -1}),
                         [](const auto& test) {
                           return argumentName(test.param.first) + "On" + argumentName(test.param.second);
                         });

TEST_F(ConsoleOutput, BellCharacterRingsInsteadOfAGlyph) {
  // The bell takes no column: three characters are printed, but b follows a directly and the
  // cursor stops at column 3.
  console::printString("a\ab", PrintSeparator::Semicolon);
  EXPECT_EQ(bells(), 1u);
  EXPECT_EQ(textAt(1, 1, 3), "ab ");
  expectCursor(1, 3);
}

TEST_F(ConsoleOutput, GraphicsModeResetsTheConsole) {
  // Window, cursor and colours are all moved off their defaults first, so the checks after the
  // switch show a real reset.
  console::setTextColor(15, 1);
  console::setTextWindow(19, 24);
  console::moveCursor(22, 5);
  enterGraphics();
  EXPECT_EQ(state().windowTop, 1);
  EXPECT_EQ(state().windowBottom, 24);
  EXPECT_EQ(state().graphicsTextColor, 15);
  EXPECT_EQ(state().fillAttribute, 0);
  expectCursor(1, 1);
}

TEST_F(ConsoleOutput, GraphicsTextIsDrawnAsGlyphs) {
  enterGraphics();
  // The test means something only with a glyph that has pixels of both kinds.
  const graphics::Glyph8x8& glyph = graphics::glyph8x8('A');
  // A glyph that was all blank or all solid would let expectGlyph pass without showing that both
  // the strokes and the background are drawn.
  bool anySet = false, anyClear = false;
  for (std::uint8_t bits : glyph) {
    anySet = anySet || bits != 0;
    anyClear = anyClear || bits != 0xFF;
  }
  ASSERT_TRUE(anySet && anyClear);

  // storePixel takes the flat offset y * 320 + x, here x = 3, y = 8. The glyph check accepts only
  // 15 or 0 in that cell, so the 99 has to be overwritten.
  graphics::display().storePixel(8 * 320 + 3, 99);  // a figure pixel in the cell written below
  console::moveCursor(2, 1);
  console::printString("A", PrintSeparator::Semicolon);
  expectGlyph(2, 1, 'A', 15);
  console::setTextColor(40);
  console::printString("A", PrintSeparator::Semicolon);
  expectGlyph(2, 2, 'A', 40);
}

TEST_F(ConsoleOutput, GraphicsBlanksEraseANumber) {
  enterGraphics();
  console::moveCursor(22, 16);
  console::printSingle(1234.0f, PrintSeparator::Semicolon);
  // " 1234 " covers columns 16 to 21 and its first cell is the blank sign position, so column 17
  // is the one to show that something was drawn.
  ASSERT_FALSE(cellPixelsAll(22, 17, 0));
  console::moveCursor(22, 16);
  console::printString("      ", PrintSeparator::Semicolon);
  for (int column = 16; column <= 21; ++column) EXPECT_TRUE(cellPixelsAll(22, column, 0)) << column;
}

TEST_F(ConsoleOutput, GraphicsScrollMovesThePictureInsideTheWindow) {
  enterGraphics();
  auto& d = graphics::display();
  d.storePixel(8 * 320 + 100, 33);    // text row 2
  d.storePixel(190 * 320 + 200, 34);  // text row 24
  d.storePixel(195 * 320 + 10, 35);   // text row 25
  d.markChanged();
  console::moveCursor(24, 1);
  console::printString("", PrintSeparator::EndOfLine);
  EXPECT_EQ(pixel(100, 0), 33);
  EXPECT_EQ(pixel(200, 182), 34);
  EXPECT_EQ(pixel(200, 190), 0);
  EXPECT_EQ(pixel(10, 195), 35);
  expectCursor(24, 1);
}

class GraphicsTextColor : public ConsoleOutput, public ::testing::WithParamInterface<ArgumentPair> {};

TEST_P(GraphicsTextColor, TakesAForegroundOnly) {
  const std::optional<int> foreground = GetParam().first, background = GetParam().second;
  enterGraphics();
  // 200 is valid in graphics and differs from the colour 15 set on entry, so it tells an untouched
  // colour from a reset one.
  console::setTextColor(200);
  expectIllegalFunctionCall([foreground, background] { console::setTextColor(foreground, background); });
  EXPECT_EQ(state().graphicsTextColor, 200);
}

// In graphics a background is refused whatever its value, even 0, and so is the pair 15 and 1 that
// text mode accepts. A foreground of 256 or -1 is out of range, and leaving out both is an error
// here as well.
INSTANTIATE_TEST_SUITE_P(ConsoleOutput, GraphicsTextColor,
                         ::testing::Values(ArgumentPair{15, 1}, ArgumentPair{256, std::nullopt},
                                           ArgumentPair{-1, std::nullopt}, ArgumentPair{std::nullopt, std::nullopt},
                                           ArgumentPair{std::nullopt, 0}),
                         [](const auto& test) {
                           return argumentName(test.param.first) + "On" + argumentName(test.param.second);
                         });

}  // namespace
