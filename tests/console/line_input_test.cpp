/*
 * Plays scripted keystrokes or redirected text into the console's line editor, number entry and
 * key polling, then checks the returned value together with what the user would see and hear. A
 * test queues steps, starts the program part inside `run`, and afterwards compares screen rows,
 * cursor, colours, bell count and the way the run ended. Steps have to be queued before `run`,
 * because the calls under test consume them while they execute. Screen and bell state build up
 * over a test, so a second entry in the same test continues below the first and its beeps add to
 * the earlier ones.
 */
#include "console/line_input.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/test_hooks.h"
#include "graphics/display_adapter.h"
#include "runtime/keyboard.h"
#include "runtime/os_services.h"
#include "runtime/program_end.h"
#include "support/program_fixture.h"

namespace {

using testing_support::Action;
using testing_support::backspace;
using testing_support::ctrlBreak;
using testing_support::enter;
using testing_support::escape;
using testing_support::extended;
using testing_support::Idle;
using testing_support::key;
using testing_support::Key;
using testing_support::Step;

// The numbers are PC keyboard scan codes. The pollKey cases further down show the same codes as
// text: 75 arrives there as a NUL followed by 'K', which is character 75.
const Key left = extended(75), right = extended(77), home = extended(71), end = extended(79);
const Key del = extended(83), ins = extended(82);
const Key ctrlLeft = extended(115), ctrlRight = extended(116), ctrlEnd = extended(117);
// Character 3 with the scan code of the C key. The name generator of the BreakKeys suite tells
// this key from Ctrl+Break by that character, so changing it would also change the test names.
const Key ctrlC = key(3, 46);
const Key tab = key(9, 15);

// The count must not be negative: the cast would turn it into a huge size and the string
// constructor would throw. Callers that pass 80 minus a length therefore need texts that fit on
// one row.
std::string blanks(int count) { return std::string(static_cast<std::size_t>(count), ' '); }

// Common base of the suites here. It starts each test on an empty 80 by 25 text screen and offers
// the usual way to type one line and get it back.
class LineInput : public testing_support::ProgramFixture {
 protected:
  // The editor, display and console are reached through free functions and outlive a single test,
  // so each is put back to a known state after the base fixture is ready. The text mode is set
  // before the console is told the matching 80 by 25 size.
  void SetUp() override {
    ProgramFixture::SetUp();
    console::resetLineInputForTest();
    graphics::display().setMode(graphics::biosText80);
    console::resetConsole(80, 25, graphics::ScreenMode::Text);
  }

  // Adds steps without an Enter, so a test can lay down part of its script first and let readWith
  // finish it.
  void queue(const std::vector<Step>& steps) {
    for (const Step& step : steps) script(step);
  }

  // Types the steps plus a final Enter and returns the line from one readLine call. The steps must
  // not hold an Enter of their own, since that would end the line early and leave the rest unread.
  // A run that exits or uses up its script fails the test here, and the text returned is then
  // empty.
  std::string readWith(const std::vector<Step>& steps) {
    queue(steps);
    script(enter);
    std::string line;
    auto result = run([&] { line = console::readLine(); });
    EXPECT_FALSE(result.exited);
    EXPECT_FALSE(result.scriptEnded);
    return line;
  }

  // The display counts rows and columns from 0, while rowText and the console state count from 1.
  // Adding 1 lets tests compare both in the same terms.
  int hardwareRow() const { return graphics::display().cursorRow() + 1; }
  int hardwareColumn() const { return graphics::display().cursorColumn() + 1; }
  // The print position kept by the console, as opposed to the display's own cursor read by the two
  // helpers above.
  const console::ConsoleState& console() const { return console::consoleState(); }
};

// ---------------------------------------------------------------- editor keys

struct EditorCase {
  // Becomes part of the test name, so it has to be unique in its table and made of letters and
  // digits only.
  const char* name;
  // Keys without the closing Enter, which readWith adds.
  std::vector<Step> steps;
  // Compared with the returned line and with screen row 1, so it may not be longer than 80
  // characters.
  std::string expected;
  // Cases made up of accepted or silently ignored keys leave this out and so demand silence.
  std::uint32_t bells = 0;
};

// GoogleTest finds this overload by argument type and prints the case name in failures instead of
// a dump of the struct's bytes.
void PrintTo(const EditorCase& c, std::ostream* out) { *out << c.name; }

class EditorKeys : public LineInput, public ::testing::WithParamInterface<EditorCase> {};

// Typing a marker after the keys shows where they left the cursor and
// whether insert mode is on.
const EditorCase editorCases[] = {
    {"LeftThenOverwrite", {"abc", left, left, "X"}, "aXc"},
    {"CtrlRightBracketIsLeft", {"abc", key(29), "X"}, "abX"},
    {"LeftStopsAtStart", {"ab", left, left, left, "X"}, "Xb"},
    {"Home", {"abc", home, "X"}, "Xbc"},
    {"CtrlKIsHome", {"abc", key(11), "X"}, "Xbc"},
    {"End", {"abc", home, end, "X"}, "abcX"},
    {"CtrlNIsEnd", {"abc", key(11), key(14), "X"}, "abcX"},
    {"Right", {"abc", home, right, "X"}, "aXc"},
    {"CtrlBackslashIsRight", {"abc", home, key(28), "X"}, "aXc"},
    {"RightAtEndAddsBlank", {"abc", right}, "abc "},
    {"RightAtEndThenType", {"ab", right, "X"}, "ab X"},
    {"InsertMode", {"abc", home, ins, "X"}, "Xabc"},
    {"CtrlRTogglesInsert", {"abc", home, key(18), "X"}, "Xabc"},
    {"InsertTwiceIsOverwrite", {"abc", home, ins, ins, "X"}, "Xbc"},
    {"Backspace", {"abc", backspace}, "ab"},
    {"BackspaceInMiddle", {"abcd", left, left, backspace}, "acd"},
    {"BackspaceAtStartDeletesUnderCursor", {"abc", home, backspace}, "bc"},
    {"BackspaceOnEmptyLine", {backspace, "a"}, "a"},
    {"BackspaceKeepsInsert", {"abc", left, ins, backspace, "X"}, "aXc"},
    {"Del", {"abc", home, del}, "bc"},
    {"DelAtEndDoesNothing", {"abc", del}, "abc"},
    {"DelKeepsInsert", {"abc", home, ins, del, "X"}, "Xbc"},
    {"WordLeft", {"one two three", ctrlLeft, "X"}, "one two Xhree"},
    {"WordLeftTwice", {"one two three", ctrlLeft, ctrlLeft, "X"}, "one Xwo three"},
    {"CtrlBSkipsPunctuation", {"ab, cd", key(2), key(2), "X"}, "Xb, cd"},
    {"WordRight", {"one two three", home, ctrlRight, "X"}, "one Xwo three"},
    {"CtrlFSkipsPunctuation", {"ab, cd", home, key(6), "X"}, "ab, Xd"},
    {"WordRightStopsAtEnd", {"one two", home, ctrlRight, ctrlRight, "X"}, "one twoX"},
    {"CtrlEndErasesToEnd", {"abcdef", home, right, right, ctrlEnd}, "ab"},
    {"CtrlEErasesToEnd", {"abcdef", home, right, key(5), "X"}, "aX"},
    {"EscErasesLine", {"abc", escape, "X"}, "X"},
    {"CtrlUErasesLine", {"abc", key(21)}, ""},
    {"TabAtStart", {tab, "X"}, "        X"},
    {"TabToNextStop", {"ab", tab, "X"}, "ab      X"},
    {"TabOnStop", {"abcdefgh", tab, "X"}, "abcdefgh        X"},
    {"TabOverwrites", {"abcdefghij", home, right, tab}, "a       ij"},
    {"TabInserts", {"abcd", home, ins, tab}, "        abcd"},
    {"LeftSwitchesInsertOff", {"abc", ins, left, "X"}, "abX"},
    {"HomeSwitchesInsertOff", {"abc", ins, home, "X"}, "Xbc"},
    {"CtrlJIgnoredButInsertOff", {"abc", home, ins, key(10), "X"}, "Xbc"},
    {"CtrlTKeepsInsert", {"abc", home, ins, key(20), "X"}, "Xabc"},
    {"FunctionKeysSilent", {"abc", home, ins, extended(59), extended(68), extended(133), extended(134), "X"}, "Xabc"},
    {"UpBeeps", {"abc", home, ins, extended(72), "X"}, "Xabc", 1},
    {"OtherKnownExtendedKeysBeep",
     {"a", extended(80), extended(73), extended(81), extended(119), extended(118), extended(132), extended(15),
      extended(30), extended(120), extended(84), extended(3)},
     "a",
     11},
    {"ControlCodesBeep", {"a", key(7), key(12), key(30), key(31), "b"}, "ab", 4},
    {"UnknownExtendedDiscarded", {"abc", home, ins, extended(74), extended(1), extended(141), "X"}, "Xabc"},
    {"ControlCharactersEntered",
     {"1", key(1), key(4), key(15), key(16), key(17), key(19), key(22), key(26), "2"},
     "1\x01\x04\x0F\x10\x11\x13\x16\x1A"
     "2"},
    {"EnhancedCursorKey", {"abc", key(0xE0, 75), "X"}, "abX"},
    {"AltNumpadCharacter224", {key(0xE0, 0)}, "\xE0"},
    {"HighCharacters", {key(0x82), key(0xFF)}, "\x82\xFF"},
};

// Runs one row of the table. In BackspaceKeepsInsert, Left puts the cursor on 'c', Backspace
// removes 'b', and X goes in before 'c' to give "aXc"; with insert mode lost, X would replace 'c'
// and give "aX". In TabOverwrites the cursor is at offset 1, so the tab blanks offsets 1 to 7 and
// leaves "ij" from offset 8 on.
TEST_P(EditorKeys, EditTheLine) {
  const EditorCase& c = GetParam();
  EXPECT_EQ(readWith(c.steps), c.expected);
  // One beep is expected per refused key: OtherKnownExtendedKeysBeep presses eleven such keys and
  // expects 11. Codes outside the known set are dropped without a sound, which is what separates
  // the UpBeeps and UnknownExtendedDiscarded cases.
  EXPECT_EQ(bells(), c.bells);
  // The echo shows the final text, blanks behind it.
  EXPECT_EQ(rowText(1), c.expected + blanks(80 - static_cast<int>(c.expected.size())));
}

// Naming tests after their case instead of their index keeps a filter valid when rows are added or
// moved.
INSTANTIATE_TEST_SUITE_P(Keys, EditorKeys, ::testing::ValuesIn(editorCases),
                         [](const auto& test) { return std::string(test.param.name); });

// ---------------------------------------------------------------- echo on the screen

TEST_F(LineInput, EditingAcrossTheRightEdgeRedrawsBothRows) {
  // 74 columns are taken, so "012345" fills row 1 and "6789" wraps to row 2. Five backspaces then
  // shorten the line to "X1234", which ends in column 79 of row 1.
  console::printString(std::string(74, 'L'), console::PrintSeparator::Semicolon);
  std::string line = readWith({"0123456789", home, "X", end, backspace, backspace, backspace, backspace, backspace});
  EXPECT_EQ(line, "X1234");
  EXPECT_EQ(rowText(1), std::string(74, 'L') + "X1234 ");
  // The shortened line no longer reaches this row, so the redraw has to wipe what the longer line
  // left here.
  EXPECT_EQ(rowText(2), blanks(80));
  EXPECT_EQ(hardwareRow(), 1);
  EXPECT_EQ(hardwareColumn(), 80);
}

TEST_F(LineInput, CursorJustPastTheLastColumnStandsOnTheNextRow) {
  // The two prompt characters and 78 typed ones fill the 80 columns exactly, which puts the cursor
  // at the position after column 80.
  console::printString("? ", console::PrintSeparator::Semicolon);
  // Idle lets the last batch of typed characters be shown first.
  queue({std::string(78, 'x'), Idle{1}, Action{[this] {
           EXPECT_EQ(hardwareRow(), 2);
           EXPECT_EQ(hardwareColumn(), 1);
         }},
         backspace, Action{[this] {
           // Deleting the last character has to bring the cursor back across the row boundary, not
           // just one column to the left.
           EXPECT_EQ(hardwareRow(), 1);
           EXPECT_EQ(hardwareColumn(), 80);
         }},
         "y"});
  // Adds only the Enter; the steps queued above are played first.
  std::string line = readWith({});
  EXPECT_EQ(line, std::string(77, 'x') + "y");
  // Enter leaves the print position where the cursor stood: the next row.
  EXPECT_EQ(console().cursorRow, 2);
  EXPECT_EQ(console().cursorColumn, 1);
}

TEST_F(LineInput, EditingAfterTheWindowScrolledFindsTheMovedRows) {
  // The marker goes on row 23 and the entry starts on row 24, the last row that scrolls here. Of
  // the 85 characters, 80 fit and 5 wrap, so everything moves up by one: marker to row 22, start
  // of the entry to row 23. The editor must then use the new start row for Home, End and the
  // redraw.
  console::moveCursor(23, 1);
  console::printString("marker", console::PrintSeparator::EndOfLine);
  std::string typed;
  // Running through the alphabet makes a shifted or repeated piece of text visible, which a single
  // repeated letter would hide.
  for (int i = 0; i < 85; ++i) typed += static_cast<char>('a' + i % 26);
  std::string line =
      readWith({typed, home, "X", end, backspace, backspace, backspace, backspace, backspace, backspace});
  // 85 characters less 6 backspaces leave 79: the X and the 78 characters after the one it
  // replaced. The cursor then stands in column 80.
  std::string expected = "X" + typed.substr(1, 78);
  EXPECT_EQ(line, expected);
  EXPECT_EQ(rowText(22), "marker" + blanks(74));
  EXPECT_EQ(rowText(23), expected + " ");
  EXPECT_EQ(rowText(24), blanks(80));
  EXPECT_EQ(hardwareRow(), 23);
  EXPECT_EQ(hardwareColumn(), 80);
}

TEST_F(LineInput, ScrollingInsideANarrowWindowLeavesTheRowsAboveAlone) {
  console::printString("title", console::PrintSeparator::EndOfLine);
  // Only rows 19 to 24 may scroll. The entry starts in column 71 of row 24, so 10 of the 20
  // characters fit and the other 10 force a scroll inside the window.
  console::setTextWindow(19, 24);
  console::moveCursor(24, 71);
  std::string line = readWith({std::string(20, 'z'), home, "A"});
  EXPECT_EQ(line, "A" + std::string(19, 'z'));
  // Had the whole screen scrolled, the title would have left row 1.
  EXPECT_EQ(rowText(1), "title" + blanks(75));
  // The 'A' typed after Home must land on row 23, where the start of the entry was moved by the
  // scroll.
  EXPECT_EQ(rowText(23), blanks(70) + "A" + std::string(9, 'z'));
  EXPECT_EQ(rowText(24), std::string(10, 'z') + blanks(70));
}

TEST_F(LineInput, EnterBehindAWrappedTextContinuesBelowIt) {
  // With 74 columns in use, "6789" wraps to row 2. Home then takes the cursor back to row 1 before
  // Enter is pressed.
  console::printString(std::string(74, 'L'), console::PrintSeparator::Semicolon);
  std::string line = readWith({"0123456789", home});
  EXPECT_EQ(line, "0123456789");
  console::lineBreak();
  // Enter moves behind the text on row 2 first, so the break leads to row 3. Breaking from the
  // cursor's place on row 1 would lead to row 2 and let later output overwrite "6789".
  EXPECT_EQ(console().cursorRow, 3);
  EXPECT_EQ(rowText(2), "6789" + blanks(76));
}

TEST_F(LineInput, TheEchoUsesTheConsoleColours) {
  console::setTextColor(15, 1);
  readWith({"7"});
  // A text attribute holds the background in the high four bits and the foreground in the low
  // four: 1 * 16 + 15 = 0x1F.
  EXPECT_EQ(attributeAt(1, 1), 0x1F);
}

TEST_F(LineInput, ControlCodesShowAsGlyphs) {
  console::setTextColor(14, 1);
  // From here on the line is read from the input text and not from scripted keys, so readLine is
  // called directly below instead of through readWith.
  setStandardStreams(false, true);
  // The literal is split because a hex escape takes in every hex digit after it, and 'b' is one.
  // The length of 5 covers a, 7, b, 27 and the line feed.
  environment().setInputText(
      std::string("a\x07"
                  "b\x1b\n",
                  5));
  std::string line;
  run([&] { line = console::readLine(); });
  EXPECT_EQ(line,
            "a\x07"
            "b\x1b");
  EXPECT_EQ(textAt(1, 1, 4),
            "a\x07"
            "b\x1b");
  EXPECT_EQ(attributeAt(1, 2), 0x1E);
  // The same code 7 typed as a key is refused with a beep in ControlCodesBeep. Coming from the
  // input text it belongs to the line and is drawn like a letter, so no bell may ring.
  EXPECT_EQ(bells(), 0u);
}

// ---------------------------------------------------------------- length limit

TEST_F(LineInput, LineStopsAt255CharactersWithOneBeep) {
  // Idle lets the 255 characters be taken first, so the 'y' meets a line that is already full.
  std::string line = readWith({std::string(255, 'x'), Idle{1}, "y"});
  EXPECT_EQ(line, std::string(255, 'x'));
  EXPECT_EQ(bells(), 1u);
}

// Characters that arrive together (a paste) go in as far as the line has
// room; the rest is refused in batches, one beep each.
TEST_F(LineInput, ABatchTakesWhatFitsAndTheRestIsRefused) {
  // Five of the ten fit, 250 + 5 = 255, and the other five are refused together, hence a single
  // beep.
  EXPECT_EQ(readWith({std::string(250, 'x'), Idle{1}, std::string(10, 'y')}), std::string(250, 'x') + "yyyyy");
  EXPECT_EQ(bells(), 1u);
  // The bell count runs on into the second entry: the 1 from above plus 3 refused batches gives
  // the 4 expected at the end.
  console::lineBreak();
  // Inserting: the room is what the length leaves.
  EXPECT_EQ(readWith({std::string(250, 'x'), home, ins, Idle{1}, std::string(40, 'y')}),
            "yyyyy" + std::string(250, 'x'));
  // 35 refused: batches of 16, 16 and 3.
  EXPECT_EQ(bells(), 4u);
}

TEST_F(LineInput, OverwritingAFullLineIsAllowed) {
  // The limit is on length, not on typing: each of the three letters replaces an 'x', so the line
  // stays at 255 and nothing is refused.
  std::string line = readWith({std::string(255, 'x'), home, "abc"});
  EXPECT_EQ(line, "abc" + std::string(252, 'x'));
  EXPECT_EQ(bells(), 0u);
}

TEST_F(LineInput, TabAndRightRespectTheLimit) {
  // 250 + 6 blanks and 255 + 1 blank would pass 255; 247 + 1 reaches 248.
  EXPECT_EQ(readWith({std::string(250, 'x'), tab}), std::string(250, 'x'));
  // A tab that does not fit is refused as a whole; it does not fill up the five places that are
  // left.
  EXPECT_EQ(bells(), 1u);
  console::lineBreak();
  EXPECT_EQ(readWith({std::string(255, 'x'), right}), std::string(255, 'x'));
  // One beep from the tab and one from Right, which would have added a blank at the end.
  EXPECT_EQ(bells(), 2u);
  console::lineBreak();
  EXPECT_EQ(readWith({std::string(247, 'x'), tab}), std::string(247, 'x') + " ");
  // Unchanged, because the accepted tab is silent.
  EXPECT_EQ(bells(), 2u);
}

TEST_F(LineInput, LongLinesOfUpTo255CharactersAreEchoedWhole) {
  std::string typed;
  // The 90 characters from '!' to 'z' contain no blank, and 90 is not a divisor of the row width,
  // so text drawn one row too high or low does not match.
  for (int i = 0; i < 255; ++i) typed += static_cast<char>('!' + i % 90);
  console::printString("? ", console::PrintSeparator::Semicolon);
  EXPECT_EQ(readWith({typed}), typed);
  // The prompt uses two columns, so row 1 holds offsets 0 to 77, rows 2 and 3 hold 80 characters
  // each, and row 4 gets the last 17 with 63 blanks behind them.
  EXPECT_EQ(rowText(1), "? " + typed.substr(0, 78));
  EXPECT_EQ(rowText(2), typed.substr(78, 80));
  EXPECT_EQ(rowText(3), typed.substr(158, 80));
  EXPECT_EQ(rowText(4), typed.substr(238) + blanks(63));
}

// ---------------------------------------------------------------- type-ahead

// A paste arrives faster than the program reads: what passes the 15-key
// buffer is held for the entry, which refuses only what passes 255.
struct PasteCase {
  const char* name;
  // Number of characters pasted; the Enter that follows is not counted.
  int length;
  std::uint32_t bells;
};

class PasteAtAnEntry : public LineInput, public ::testing::WithParamInterface<PasteCase> {};

const PasteCase pasteCases[] = {
    {"Twenty", 20, 0},
    {"Exactly255", 255, 0},
    // 45 past the limit: refused in batches of 16, 16 and 13.
    {"ThreeHundred", 300, 3},
};

// Pastes a patterned text and expects its first 255 characters in order. For 300 characters, 45
// are refused, yet the Enter behind them still has to end the line.
TEST_P(PasteAtAnEntry, ReachesItWholeAndInOrder) {
  const PasteCase& c = GetParam();
  std::string pasted;
  for (int i = 0; i < c.length; ++i) pasted += static_cast<char>('!' + i % 90);
  console::printString("? ", console::PrintSeparator::Semicolon);
  std::string line = readWith({testing_support::Paste{pasted}});
  // substr stops at the end of a shorter text, so the 20-character case is compared whole.
  EXPECT_EQ(line, pasted.substr(0, 255));
  EXPECT_EQ(bells(), c.bells);
  // Tells the two kinds of loss apart: the keyboard has to accept each key, and only the entry may
  // turn characters away at its limit.
  EXPECT_EQ(keysRefused(), 0);
  std::string echo = "? " + pasted.substr(0, 78);
  EXPECT_EQ(textAt(1, 1, static_cast<int>(echo.size())), echo);
}

INSTANTIATE_TEST_SUITE_P(Lengths, PasteAtAnEntry, ::testing::ValuesIn(pasteCases),
                         [](const auto& test) { return std::string(test.param.name); });

// Once the entry has its Enter the program no longer reads keys: what is
// typed before the next entry starts keeps the 15-key limit.
TEST_F(LineInput, KeysTypedBetweenTwoEntriesKeepTheFifteenKeyLimit) {
  // The first entry uses "1" and one Enter. The second Enter is left to close the second entry.
  script({"1", enter, enter});
  std::string first, second;
  bool dropped[20] = {};
  run([&] {
    first = console::readLine();
    const std::string typed = "abcdefghijklmnopqrst";
    for (std::size_t i = 0; i < typed.size(); ++i)
      dropped[i] = !runtime::keyboard().pushKey({static_cast<std::uint8_t>(typed[i]), 0});
    second = console::readLine();
  });
  EXPECT_EQ(first, "1");
  EXPECT_EQ(second, "abcdefghijklmno");
  for (int i = 0; i < 20; ++i) EXPECT_EQ(dropped[i], i >= 15) << "key " << i;
  // One beep for each dropped key, unlike the entry, which beeps once per refused batch.
  EXPECT_EQ(bells(), 5u);
}

// ---------------------------------------------------------------- cursor shapes

TEST_F(LineInput, CursorShapeFollowsInsertModeAndIsHiddenAfterTheLine) {
  std::vector<graphics::CursorShape> shapes;
  // The shape has to be read while the line is being edited, since it is hidden again by the time
  // readLine returns.
  auto record = Action{[&] { shapes.push_back(graphics::display().cursorShape()); }};
  // The five records follow the start, Ins, Left, Ctrl+R and Escape. Left and Escape both end
  // insert mode, so the shape goes back to the underline each time.
  readWith({record, "ab", ins, record, left, record, key(18), record, escape, record});
  EXPECT_EQ(shapes, (std::vector<graphics::CursorShape>{graphics::underlineCursor, graphics::halfBlockCursor,
                                                        graphics::underlineCursor, graphics::halfBlockCursor,
                                                        graphics::underlineCursor}));
  EXPECT_EQ(graphics::display().cursorShape(), graphics::hiddenCursor);
}

TEST_F(LineInput, EveryLineStartsInOverwriteMode) {
  // Ends with insert mode still on. If it carried over, the next entry would give "645" and not
  // "65".
  EXPECT_EQ(readWith({"12", home, ins, "3"}), "312");
  console::lineBreak();
  graphics::CursorShape atStart{};
  EXPECT_EQ(readWith({Action{[&] { atStart = graphics::display().cursorShape(); }}, "45", home, "6"}), "65");
  EXPECT_EQ(atStart, graphics::underlineCursor);
}

// ---------------------------------------------------------------- inputNumber

struct RejectionCase {
  const char* name;
  const char* entry;
  // Chooses the overload and with it the range: 40000 overflows an integer target but would fit a
  // Single.
  bool asInteger;
  const char* message;  // nullptr: no message row
};

void PrintTo(const RejectionCase& c, std::ostream* out) { *out << c.name; }

class RejectedEntry : public LineInput, public ::testing::WithParamInterface<RejectionCase> {};

const RejectionCase rejectionCases[] = {
    {"LettersAfterNumber", "12abc", false, nullptr}, {"Comma", "1,5", false, nullptr},
    {"SecondPoint", "1.5.2", false, nullptr},        {"ControlCharacter", "1\x01", true, nullptr},
    {"IntegerOverflow", "40000", true, "Overflow"},  {"SingleOverflow", "4E38", false, "Overflow"},
    {"HugeExponent", "1E400", false, "Overflow"},    {"TypeMismatch", "70000%", true, "Type mismatch"},
};

// Enters a bad value and then 5, and checks the rows in between. For "40000" these are the entry
// on row 1, a blank row, "Overflow" on 3, "Redo from start" on 4, "? 5" on 5 and the cursor on 6.
// Cases without a message move up by one row from row 3 on.
TEST_P(RejectedEntry, RedoFromStartUnderTheEntry) {
  const RejectionCase& c = GetParam();
  console::printString("Label = ", console::PrintSeparator::Semicolon);
  // 7 differs from zero and from the accepted 5, so clearing the target too early or writing the
  // rejected value to it would both show.
  runtime::Single single = 7;
  std::int16_t integer = 7;
  script({std::string(c.entry), enter, Action{[&] {
            // The target is written only once a line is accepted.
            EXPECT_EQ(single, 7);
            EXPECT_EQ(integer, 7);
          }},
          "5", enter});
  auto result = run([&] {
    if (c.asInteger)
      console::inputNumber(integer);
    else
      console::inputNumber(single);
  });
  EXPECT_FALSE(result.exited);
  EXPECT_FALSE(result.scriptEnded);
  EXPECT_EQ(c.asInteger ? integer : single, 5);

  // The question mark comes from inputNumber, behind the prompt printed by the caller. On the
  // retry it stands alone, without the label.
  std::string entryRow = std::string("Label = ? ") + c.entry;
  EXPECT_EQ(rowText(1), entryRow + blanks(80 - static_cast<int>(entryRow.size())));
  EXPECT_EQ(rowText(2), blanks(80));
  int row = 3;
  if (c.message) {
    EXPECT_EQ(rowText(row), c.message + blanks(80 - static_cast<int>(std::string(c.message).size())));
    ++row;
  }
  EXPECT_EQ(rowText(row), "Redo from start" + blanks(65));
  EXPECT_EQ(rowText(row + 1), "? 5" + blanks(77));
  EXPECT_EQ(console().cursorRow, row + 2);
  EXPECT_EQ(console().cursorColumn, 1);
}

INSTANTIATE_TEST_SUITE_P(Entries, RejectedEntry, ::testing::ValuesIn(rejectionCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(LineInput, EmptyOrBlankLinesGiveZero) {
  runtime::Single single = 3;
  std::int16_t integer = 3;
  // The first number gets an empty line, the second one three blanks.
  script({enter, "   ", enter});
  run([&] {
    console::inputNumber(single);
    console::inputNumber(integer);
  });
  // Both started at 3, so the zero was really written and the old value was not kept.
  EXPECT_EQ(single, 0);
  EXPECT_EQ(integer, 0);
  EXPECT_EQ(rowText(3), blanks(80));  // nothing was rejected
}

TEST_F(LineInput, AcceptedEntryLeavesTheCursorOnTheNextRow) {
  runtime::Single value = 0;
  // Home leaves the cursor inside the text, which must not affect where output goes on after
  // Enter.
  script({"1.5", home, enter});
  run([&] { console::inputNumber(value); });
  EXPECT_EQ(value, 1.5f);
  EXPECT_EQ(rowText(1), "? 1.5" + blanks(75));
  EXPECT_EQ(console().cursorRow, 2);
  EXPECT_EQ(console().cursorColumn, 1);
}

TEST_F(LineInput, ValuesOutsideTheAcceptedRangeAreRefusedWithTheCallersMessage) {
  // Both bounds belong to the range: 360 and 1 are accepted below, 360.5 and 0 are not.
  const console::AcceptedRange degrees{0, 360, "Must be 0 to 360"};
  const console::AcceptedRange period{1, 32767, "Must be at least 1"};
  runtime::Single phase = 0;
  std::int16_t cycles = 0;
  // -1E-30 is tiny but still below zero as a Single, so it tests the lower bound without any
  // rounding to 0. The first three entries go to `phase`, the last two to `cycles`.
  script({"360.5", enter, "-1E-30", enter, "360", enter, "0", enter, "1", enter});
  run([&] {
    console::inputNumber(phase, &degrees);
    console::inputNumber(cycles, &period);
  });
  EXPECT_EQ(phase, 360);
  EXPECT_EQ(cycles, 1);
  // A refused entry takes four rows, an accepted one takes one: 4 + 4 + 1 + 4 + 1 = 14, the count
  // used by the loop.
  const char* rows[] = {"? 360.5",
                        "",
                        "Must be 0 to 360",
                        "Redo from start",
                        "? -1E-30",
                        "",
                        "Must be 0 to 360",
                        "Redo from start",
                        "? 360",
                        "? 0",
                        "",
                        "Must be at least 1",
                        "Redo from start",
                        "? 1"};
  for (int i = 0; i < 14; ++i) {
    std::string expected = rows[i];
    EXPECT_EQ(rowText(i + 1), expected + blanks(80 - static_cast<int>(expected.size()))) << "row " << i + 1;
  }
}

// ---------------------------------------------------------------- break keys

class BreakKeys : public LineInput, public ::testing::WithParamInterface<Key> {};

// Presses a break key in the middle of an entry and expects the run to end with status 0, the
// break error state and an untouched target. The 'q' in the script answers the closing key prompt.
TEST_P(BreakKeys, StopTheRunRightAfterTheTypedText) {
  console::printString("Frequency Ratio (Vert/Hor) = ", console::PrintSeparator::Semicolon);
  runtime::Single ratio = 0;
  // The cursor is moved off the end first; "*Break*" still follows the text.
  script({"12", home, GetParam(), "q"});
  auto result = run([&] { console::inputNumber(ratio); });
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(runtime::errorState(), runtime::breakErrorState);
  EXPECT_EQ(ratio, 0);
  // Prompt 29, question mark and blank 2, entry 2 and "*Break*" 7 make 40 columns; the 7 blanks
  // check that nothing follows.
  EXPECT_EQ(textAt(1, 1, 47), "Frequency Ratio (Vert/Hor) = ? 12*Break*" + blanks(7));
  EXPECT_EQ(textAt(2, 1, 32), "Hit any key to return to system ");
}

INSTANTIATE_TEST_SUITE_P(Keys, BreakKeys, ::testing::Values(ctrlC, ctrlBreak),
                         [](const auto& test) { return test.param.code.character == 3 ? "CtrlC" : "CtrlBreak"; });

TEST_F(LineInput, BreakAtTheEndOfAFullRowFollowsOnTheNextRow) {
  // Prompt and text fill row 1 exactly, so the end of the text is column 1 of row 2, even though
  // Home has moved the cursor back to row 1.
  console::printString("? ", console::PrintSeparator::Semicolon);
  script({std::string(78, 'x'), home, ctrlC, "q"});
  auto result = run([] { console::readLine(); });
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(textAt(2, 1, 8), "*Break* ");
  EXPECT_EQ(textAt(3, 1, 31), "Hit any key to return to system");
}

// ---------------------------------------------------------------- redirected input

class RedirectedInput : public LineInput {
 protected:
  // Must be called before `run`. The text may lack a final line end; what stands before its end
  // still counts as a line.
  void redirect(const std::string& text) {
    setStandardStreams(false, true);
    environment().setInputText(text);
  }
};

TEST_F(RedirectedInput, LinesEndAtLfCrOrCrLfAndAreEchoed) {
  // Splits into "12", "7", "", "3", "" and "-4": a CR LF pair ends one line, while a CR followed
  // by another CR ends two. The empty lines give 0.
  redirect("12\r\n7\n\r3\r\r\n-4");
  std::vector<runtime::Single> values;
  // The loop has no exit of its own. The seventh inputNumber finds no more input and ends the run,
  // so the 99 set before it is not stored.
  auto result = run([&] {
    for (;;) {
      runtime::Single value = 99;
      console::inputNumber(value);
      values.push_back(value);
    }
  });
  EXPECT_EQ(values, (std::vector<runtime::Single>{12, 7, 0, 3, 0, -4}));
  EXPECT_EQ(rowText(1), "? 12" + blanks(76));
  EXPECT_EQ(rowText(2), "? 7" + blanks(77));
  EXPECT_EQ(rowText(3), "? " + blanks(78));
  EXPECT_EQ(rowText(4), "? 3" + blanks(77));
  // The second empty line took row 5, which is why -4 is on row 6.
  EXPECT_EQ(rowText(6), "? -4" + blanks(76));
  // The input then ends: error 62, without the key prompt.
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(runtime::errorState(), 62);
  // Searching backwards from position 0 can only match at the start, so this checks the beginning
  // of the message and leaves the address after it open.
  EXPECT_EQ(runtime::os::exitMessage().rfind("Input past end of file in module KOVRANT  at address ", 0), 0u);
  EXPECT_EQ(bells(), 0u);
}

TEST_F(RedirectedInput, EmptyInputIsPastTheEnd) {
  redirect("");
  // An empty line counts as 0 for a number, but input with no line at all is an error on the first
  // read.
  auto result = run([] { console::readLine(); });
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(runtime::errorState(), 62);
}

TEST_F(RedirectedInput, LongLinesAreCutAt255WithOneBeep) {
  // The 45 characters too many cost one beep in all, whereas typed or pasted ones cost one per
  // batch.
  redirect(std::string(300, '1') + "\n");
  std::string line;
  run([&] { line = console::readLine(); });
  EXPECT_EQ(line, std::string(255, '1'));
  EXPECT_EQ(bells(), 1u);
}

TEST_F(RedirectedInput, PollKeyReadsBytesAndEndsTheRunAtTheEnd) {
  redirect("5\r\nsA");
  runtime::Single value = 0;
  std::vector<std::string> keys;
  auto result = run([&] {
    console::inputNumber(value);
    // Ends through pollKey itself, which stops the run when the input is used up. That counts as a
    // normal end with status 0, unlike error 62 from readLine.
    for (;;) keys.push_back(console::pollKey());
  });
  EXPECT_EQ(value, 5);
  // The LF of the CR LF pair is not a key of its own.
  EXPECT_EQ(keys, (std::vector<std::string>{"s", "A"}));
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(runtime::errorState(), 0);
}

// ---------------------------------------------------------------- pollKey

struct PollCase {
  const char* name;
  // Character and scan code of keys that are already in the keyboard when the first call is made;
  // more than 15 would not fit there.
  std::vector<runtime::KeyCode> waiting;
  std::vector<std::string> results;  // of successive calls
};

void PrintTo(const PollCase& c, std::ostream* out) { *out << c.name; }

class PollKey : public LineInput, public ::testing::WithParamInterface<PollCase> {};

// Extended keys give two characters, the first a NUL. Those strings need an explicit length,
// because without it they would end at the NUL and be empty.
const PollCase pollCases[] = {
    {"NothingWaiting", {}, {""}},
    {"OrdinaryKey", {{'a', 30}}, {"a", ""}},
    {"CaseAsTyped", {{'A', 30}, {'z', 44}}, {"A", "z"}},
    {"ControlCharacters", {{13, 28}, {27, 1}, {8, 14}, {9, 15}, {3, 46}}, {"\r", "\x1b", "\b", "\t", "\x03"}},
    {"ExtendedKey", {{0, 75}}, {std::string("\0K", 2), ""}},
    {"EnhancedExtendedKey", {{0xE0, 72}}, {std::string("\0H", 2)}},
    {"FunctionKeys",
     {{0, 59}, {0, 134}, {0, 140}},
     {std::string("\0;", 2), std::string("\0\x86", 2), std::string("\0\x8C", 2)}},
    {"AltLetterAndShiftTab",
     {{0, 30}, {0, 15}, {0, 3}},
     {std::string("\0\x1E", 2), std::string("\0\x0F", 2), std::string("\0\x03", 2)}},
    {"UnknownExtendedDiscarded", {{0, 74}, {'b', 48}}, {"", "b"}},
    {"CtrlBreakDiscardedAndTestedAgain", {{0, 0}, {'c', 46}}, {"c", ""}},
    {"CtrlBreakAlone", {{0, 0}}, {""}},
    {"AltNumpad224", {{0xE0, 0}}, {"\xE0"}},
};

// Makes one pollKey call per expected result. An unknown extended key uses up a call and returns
// "", so 'b' comes only with the next one; a Ctrl+Break entry is skipped within the call, which
// goes on to return "c".
TEST_P(PollKey, GivesTheKeyAsText) {
  const PollCase& c = GetParam();
  script(Idle{1000});
  std::vector<std::string> got;
  run([&] {
    for (const runtime::KeyCode& k : c.waiting) runtime::keyboard().pushKey(k);
    for (std::size_t i = 0; i < c.results.size(); ++i) got.push_back(console::pollKey());
  });
  EXPECT_EQ(got, c.results);
  EXPECT_EQ(rowText(1), blanks(80));  // nothing is echoed
}

INSTANTIATE_TEST_SUITE_P(Forms, PollKey, ::testing::ValuesIn(pollCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(LineInput, ToUpperTextChangesOnlyAsciiLetters) {
  EXPECT_EQ(console::toUpperText(""), "");
  EXPECT_EQ(console::toUpperText("a"), "A");
  // '`' and '{' are the neighbours of 'a' and 'z' in ASCII and catch a range that is off by one.
  // The bytes above 127 must pass through unchanged.
  EXPECT_EQ(console::toUpperText("`az{Q1\xE1\xFF"), "`AZ{Q1\xE1\xFF");
  // A NUL does not end the text, so the second character of an extended key is converted too: code
  // 109 becomes 77.
  EXPECT_EQ(console::toUpperText(std::string("\0m", 2)), std::string("\0M", 2));
}

TEST_F(LineInput, BeepRingsTheBellWithoutTouchingTheScreen) {
  console::beep();
  EXPECT_EQ(bells(), 1u);
  EXPECT_EQ(rowText(1), blanks(80));
  EXPECT_EQ(console().cursorColumn, 1);
}

}  // namespace
