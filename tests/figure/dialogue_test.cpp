// The start-up dialogue in the text mode, driven through the real program.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "figure_fixture.h"
#include "graphics/display_adapter.h"

namespace figure_testing {
namespace {

const std::string blankRow(80, ' ');

class DialogueTest : public FigureFixture {
 protected:
  void expectBlankRows(std::initializer_list<int> rows) {
    for (int row : rows) EXPECT_EQ(rowText(row), blankRow) << "row " << row;
  }
  void expectQuestionShown() {
    EXPECT_EQ(textAt(19, 15, 27), "Color Change Cycle Period -");
    EXPECT_EQ(textAt(21, 15, 25), "(S)et  or  (A)utomatic  ?");
  }
  void expectPeriodPrompt(int row) {
    EXPECT_EQ(textAt(row, 1, 44), std::string(14, ' ') + "Color Change Cycle Period = ? ");
  }
  void expectConfirmation(const std::string& number) {
    EXPECT_EQ(textAt(19, 1, 42), std::string(14, ' ') + "Color Change Cycle Period = ");
    EXPECT_EQ(textAt(19, 43, static_cast<int>(number.size())), number);
    EXPECT_EQ(textAt(22, 1, 37), std::string(14, ' ') + "Any key to start  . . .");
    expectBlankRows({20, 21, 23, 24, 25});
  }
};

TEST_F(DialogueTest, TitleScreenInBrightWhiteOnBlue) {
  RunResult result = runProgram();  // stops at the first prompt's key wait
  ASSERT_TRUE(result.scriptEnded);
  ASSERT_EQ(graphics::display().columns(), 80);

  EXPECT_EQ(textAt(3, 15, 25), "**  LISSAJOUS FIGURES  **");
  EXPECT_EQ(textAt(5, 15, 23), figure::creditLine);
  EXPECT_EQ(textAt(8, 15, 37), "Note the following control Hot Keys :");
  EXPECT_EQ(textAt(10, 15, 49), "(U)ltrafast, (F)ast, (M)edium, (S)low and (E)nd .");
  for (int row : {3, 5, 8, 10}) EXPECT_EQ(textAt(row, 1, 14), std::string(14, ' ')) << "row " << row;
  EXPECT_EQ(textAt(3, 40, 41), std::string(41, ' '));
  EXPECT_EQ(textAt(5, 38, 43), std::string(43, ' '));
  expectBlankRows({1, 2, 4, 6, 7, 9, 11, 12, 14, 25});

  // Centred under the title: 23 characters after two blanks.
  ASSERT_EQ(figure::creditLine.size(), 23u);
  EXPECT_EQ(figure::creditLine.substr(0, 2), "  ");
  EXPECT_NE(figure::creditLine[2], ' ');

  EXPECT_EQ(textAt(13, 15, 29), "Frequency Ratio (Vert/Hor) = ");
  EXPECT_EQ(textAt(13, 44, 2), "? ");

  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column)
      ASSERT_EQ(attributeAt(row, column), 0x1F) << "row " << row << " column " << column;
}

TEST_F(DialogueTest, RatioAndPhaseEntriesThenTheQuestion) {
  script({"1.5", enter, "90", enter});
  ASSERT_TRUE(runProgram().scriptEnded);  // waiting for S or A

  EXPECT_EQ(textAt(13, 15, 34), "Frequency Ratio (Vert/Hor) = ? 1.5");
  EXPECT_EQ(textAt(15, 15, 33), "Initial Phase Diff. (Deg)  = ? 90");
  EXPECT_EQ(textAt(15, 48, 33), std::string(33, ' '));
  EXPECT_EQ(st().settings.frequencyRatio, 1.5f);
  EXPECT_EQ(st().settings.initialPhase, 90.0f);

  expectQuestionShown();
  expectBlankRows({14, 16, 17, 18, 20, 22, 23, 24, 25});
  EXPECT_EQ(console::consoleState().cursorRow, 23);
  EXPECT_EQ(console::consoleState().cursorColumn, 1);
}

TEST_F(DialogueTest, SetPeriodIsConfirmedOnRow19) {
  script({"1.5", enter, "90", enter, "S", Action{[this] {
            // The question is cleared before the period is asked for.
            expectPeriodPrompt(19);
            expectBlankRows({20, 21, 22, 23, 24, 25});
          }},
          "12", enter});
  ASSERT_TRUE(runProgram().scriptEnded);  // waiting for the start key

  EXPECT_EQ(st().settings.colorCyclePeriod, 12);
  expectConfirmation(" 12 ");
  // Clearing stays inside the window: the title and the entries remain.
  EXPECT_EQ(textAt(3, 15, 25), "**  LISSAJOUS FIGURES  **");
  EXPECT_EQ(textAt(13, 44, 5), "? 1.5");
  EXPECT_EQ(textAt(15, 44, 4), "? 90");
  EXPECT_EQ(console::consoleState().cursorRow, 23);
  EXPECT_EQ(console::consoleState().cursorColumn, 1);
}

TEST_F(DialogueTest, ChoiceKeysOtherThanSOrABeepAndClearTheWindow) {
  script({"1.5", enter, "90", enter});
  // Empty polls and Ctrl+Break (dropped by the key poll): no bell, nothing cleared.
  script({Idle{3}, testing_support::ctrlBreak, Idle{3}, Action{[this] {
            EXPECT_EQ(bells(), 0u);
            expectQuestionShown();
          }}});
  const testing_support::Key others[] = {key('x'), extended(59), key(' '), key('5'), key('E')};
  std::uint32_t expectedBells = 0;
  for (const testing_support::Key& other : others) {
    ++expectedBells;
    script({other, Action{[this, expectedBells] {
              EXPECT_EQ(bells(), expectedBells);
              expectBlankRows({19, 20, 21, 22, 23, 24, 25});
              EXPECT_EQ(console::consoleState().cursorRow, 19);
            }}});
  }
  // Lower case works on the empty window.
  script({"s", Action{[this] { expectPeriodPrompt(19); }}, "3", enter});
  ASSERT_TRUE(runProgram().scriptEnded);

  EXPECT_EQ(bells(), expectedBells);
  EXPECT_EQ(st().settings.colorCyclePeriod, 3);
  expectConfirmation(" 3 ");
}

TEST_F(DialogueTest, LowerCaseAStartsTheSearch) {
  script({"1.5", enter, "90", enter, "a"});
  ASSERT_TRUE(runProgram().scriptEnded);

  EXPECT_EQ(st().settings.colorCyclePeriod, 2);
  expectConfirmation(" 2 ");
  EXPECT_EQ(bells(), 0u);
}

TEST_F(DialogueTest, SearchFallbackAsksForThePeriod) {
  script({"1.618", enter, "0", enter, "A", Action{[this] {
            EXPECT_EQ(textAt(19, 1, 47), std::string(14, ' ') + "Can't Set Automatic Color Period,");
            EXPECT_EQ(textAt(21, 1, 46), std::string(14, ' ') + "( search exceeded 100 cycles ) -");
            expectPeriodPrompt(23);
            expectBlankRows({20, 22, 24, 25});
            EXPECT_EQ(st().settings.colorCyclePeriod, 100);
          }},
          "7", enter});
  ASSERT_TRUE(runProgram().scriptEnded);

  EXPECT_EQ(st().settings.colorCyclePeriod, 7);
  expectConfirmation(" 7 ");
}

// Outside these ranges the drawing would read past its sine table or never
// draw: such entries are asked for again.
TEST_F(DialogueTest, EntriesOutsideTheirRangesAreAskedForAgain) {
  script({"-0.5", enter, "360.5", enter, "360", enter,  // ratio
          "-1", enter, "1E3", enter, "0", enter,        // phase
          "S", "0", enter, "-3", enter, "1", enter});   // period
  ASSERT_TRUE(runProgram().scriptEnded);

  EXPECT_EQ(st().settings.frequencyRatio, 360.0f);
  EXPECT_EQ(st().settings.initialPhase, 0.0f);
  EXPECT_EQ(st().settings.colorCyclePeriod, 1);
  expectConfirmation(" 1 ");
}

TEST_F(DialogueTest, RefusedRatioNamesTheRange) {
  script({"400", enter});
  ASSERT_TRUE(runProgram().scriptEnded);

  EXPECT_EQ(textAt(13, 44, 5), "? 400");
  expectBlankRows({14});
  EXPECT_EQ(textAt(15, 1, 29), "Enter a number from 0 to 360 ");
  EXPECT_EQ(textAt(16, 1, 16), "Redo from start ");
  EXPECT_EQ(textAt(17, 1, 3), "?  ");
  EXPECT_EQ(st().settings.frequencyRatio, 0.0f);
}

TEST_F(DialogueTest, RefusedFallbackPeriodNamesTheRange) {
  script({"1.618", enter, "0", enter, "A", "0", enter, Action{[this] {
            bool named = false;
            for (int row = 19; row <= 24; ++row)
              named = named || textAt(row, 1, 36) == "Enter a whole number from 1 to 32767";
            EXPECT_TRUE(named);
            EXPECT_EQ(st().settings.colorCyclePeriod, 100);
          }},
          "2", enter});
  ASSERT_TRUE(runProgram().scriptEnded);

  EXPECT_EQ(st().settings.colorCyclePeriod, 2);
  expectConfirmation(" 2 ");
}

// ---------------------------------------------------------------- type-ahead

using testing_support::Paste;

// 20 characters: the first 15 alone would read as 0.
TEST_F(DialogueTest, APasteAtTheRatioQuestionIsEnteredWhole) {
  script({Paste{"000000000000000012.5"}, enter});
  ASSERT_TRUE(runProgram().scriptEnded);  // at the phase question

  EXPECT_EQ(st().settings.frequencyRatio, 12.5f);
  EXPECT_EQ(textAt(13, 46, 20), "000000000000000012.5");
  EXPECT_EQ(textAt(15, 15, 31), "Initial Phase Diff. (Deg)  = ? ");
  EXPECT_EQ(bells(), 0u);
  EXPECT_EQ(keysRefused(), 0);
}

// What arrives while the program reads keys stays, in order, for the
// questions after it and for the drawing: 19 keys.
TEST_F(DialogueTest, APasteRunsOnIntoTheQuestionsAndTheDrawingAfterIt) {
  script(Paste{"001.5\r0090\rs0002\rxE"});
  RunResult result = runProgram();
  ASSERT_TRUE(result.exited) << "the E never reached the drawing";
  EXPECT_EQ(result.status, 0);

  EXPECT_EQ(st().settings.frequencyRatio, 1.5f);
  EXPECT_EQ(st().settings.initialPhase, 90.0f);
  EXPECT_EQ(st().settings.colorCyclePeriod, 2);
  EXPECT_EQ(bells(), 0u);
  EXPECT_EQ(keysRefused(), 0);
}

TEST_F(DialogueTest, APasteAtTheChoiceIsTakenKeyByKey) {
  script({"1.5", enter, "90", enter, Paste{std::string(16, 'x') + "s7\r"}});
  ASSERT_TRUE(runProgram().scriptEnded);  // waiting for the start key

  EXPECT_EQ(bells(), 16u);  // one for each x
  EXPECT_EQ(keysRefused(), 0);
  expectConfirmation(" 7 ");
}

// The start key, then 16 hot keys for the drawing.
TEST_F(DialogueTest, APasteAtTheStartKeyReachesTheDrawing) {
  script({"1.5", enter, "90", enter, "s", "2", enter, Paste{"x" + std::string(15, 'm') + "E"}});
  RunResult result = runProgram();
  ASSERT_TRUE(result.exited) << "the E never reached the drawing";
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(keysRefused(), 0);
  EXPECT_EQ(bells(), 0u);
}

// The drawing takes one key per segment and does not read keys otherwise:
// a burst keeps the 15-key limit, the rest dropped with a bell each.
TEST_F(DialogueTest, KeysTypedAheadDuringTheDrawingKeepTheFifteenKeyLimit) {
  scriptDialogue("1.5", "90", "2");
  script({Idle{5}, Paste{std::string(15, 'm') + "EEEEE"}, Idle{100}});
  RunResult result = runProgram();
  EXPECT_TRUE(result.scriptEnded) << "a key behind the fifteen reached the drawing";
  EXPECT_EQ(keysRefused(), 5);
  EXPECT_EQ(bells(), 5u);
}

}  // namespace
}  // namespace figure_testing
