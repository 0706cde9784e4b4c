// Answers given before the run: the dialogue asks only for the others.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "figure_fixture.h"
#include "graphics/display_adapter.h"

namespace figure_testing {
namespace {

// Runs the whole program with some or all of the dialogue's answers given beforehand, and scripts
// only the keys that are still needed. A test fills `answers` first and then calls runWithAnswers,
// which hands them over before the program starts. The position in the script shows which
// questions were skipped: a question too many would swallow an entry meant for a later one. The
// outcome is read from the text rows, the pixels and the figure state.
class PresetTest : public FigureFixture {
 protected:
  void SetUp() override {
    FigureFixture::SetUp();
    answers.startSpeed = 'M';
  }
  RunResult runWithAnswers() {
    figure::setPresetAnswers(answers);
    return runProgram();
  }
  // Told by the column count: the drawing's screen has 40 columns, the dialogue's text screen 80.
  bool inDrawing() const { return graphics::display().columns() == 40; }
  figure::PresetAnswers answers;
};

struct AllThreeCase {
  const char* name;
  figure::PresetAnswers answers;
  std::string status;
  std::string colorCycle;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// AllThreeCase.
void PrintTo(const AllThreeCase& c, std::ostream* os) { *os << c.name; }

class AllThree : public PresetTest, public ::testing::WithParamInterface<AllThreeCase> {};

TEST_P(AllThree, StartTheDrawingAtOnce) {
  const AllThreeCase& c = GetParam();
  // Replaces the whole struct, including the 'M' from SetUp, so startSpeed is back at its default;
  // the 0.5 s expected below is that default's cycle time.
  answers = c.answers;
  bool drawingAtFirstPoll = false;
  // The first key poll is the drawing's: no question was asked.
  script({Action{[&] { drawingAtFirstPoll = inDrawing(); }}, Idle{10}});
  ASSERT_TRUE(runWithAnswers().scriptEnded);
  EXPECT_TRUE(drawingAtFirstPoll);
  // Reads just as many columns as the expected text has, so whatever follows on the row is not
  // compared.
  EXPECT_EQ(textAt(23, 1, static_cast<int>(c.status.size())), c.status);
  EXPECT_EQ(textAt(24, 1, static_cast<int>(c.colorCycle.size())), c.colorCycle);
  EXPECT_EQ(st().targetCycleSeconds, 0.5f);
}

INSTANTIATE_TEST_SUITE_P(
    PresetTest, AllThree,
    ::testing::Values(AllThreeCase{"GivenPeriod",
                                   {.frequencyRatio = 1.5f, .initialPhase = 90.0f, .colorCyclePeriod = 7},
                                   "Freq.Ratio = 1.5  Init.Phase = 90",
                                   "ColorCycle = 7  (E)nd"},
                      // The period found as A finds it: ratio 1.5 closes after 2 cycles.
                      AllThreeCase{"AutomaticPeriod",
                                   {.frequencyRatio = 1.5f, .initialPhase = 0.0f, .automaticPeriod = true},
                                   "Freq.Ratio = 1.5  Init.Phase = 0",
                                   "ColorCycle = 2  (E)nd"}),
    [](const auto& test) { return std::string(test.param.name); });

// The same figure, status rows and colours as after the typed dialogue.
TEST_F(PresetTest, DrawsWhatTheDialogueDraws) {
  auto picture = [] {
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < graphics::pixelHeight; ++y)
      for (int x = 0; x < graphics::pixelWidth; ++x) pixels.push_back(graphics::display().pixel(x, y));
    return pixels;
  };
  std::vector<std::uint8_t> typed, preset;
  scriptDialogue("1.5", "90", "2");
  script({Idle{1000}, Action{[&] { typed = picture(); }}});
  ASSERT_TRUE(runProgram().scriptEnded);

  TearDown();
  SetUp();
  answers = {.frequencyRatio = 1.5f, .initialPhase = 90.0f, .colorCyclePeriod = 2};
  // No start key here: with all three answers given, the drawing's first poll already counts
  // towards the 1000, so both pictures are taken after equally many segments.
  script({Idle{1000}, Action{[&] { preset = picture(); }}});
  ASSERT_TRUE(runWithAnswers().scriptEnded);

  ASSERT_EQ(typed.size(), preset.size());
  EXPECT_TRUE(typed == preset);
  // Two blank screens would be equal as well. The drawing attributes are 16 to 33; with 720
  // segments to a colour (2 cycles of 360), this picture has reached only 16 and 17.
  EXPECT_GT(std::count_if(preset.begin(), preset.end(), [](std::uint8_t p) { return p >= 16 && p <= 33; }), 500);
}

TEST_F(PresetTest, StartingSpeedAndEndKey) {
  // The phase grows by 2 a segment: segment 180 reaches exactly 360, which does not wrap, and
  // segment 181 makes 362, which does.
  answers = {.frequencyRatio = 2.0f, .initialPhase = 0.0f, .colorCyclePeriod = 1, .startSpeed = 'U'};
  // Starts at -1 so that an action that never ran cannot pass for the expected 0.
  float speedSeen = -1;
  long turnsSeen = -1;
  // Past the first phase wrap: speed U shows no factor and waits no turn.
  script({Idle{400}, Action{[&] {
            speedSeen = st().targetCycleSeconds;
            turnsSeen = st().delayTurnsTotal;
          }},
          key('e')});
  RunResult result = runWithAnswers();
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(speedSeen, 0.0f);
  EXPECT_EQ(turnsSeen, 0);
}

TEST_F(PresetTest, TheRatioGivenIsShownAndThePhaseAsked) {
  answers.frequencyRatio = 1.5f;
  // The first entry must land in the phase question; if the ratio were asked too, 90 would become
  // the ratio.
  script({"90", enter, "S", "3", enter, key('x'), Idle{5}});
  ASSERT_TRUE(runWithAnswers().scriptEnded);
  ASSERT_TRUE(inDrawing());
  EXPECT_EQ(st().settings.frequencyRatio, 1.5f);
  EXPECT_EQ(st().settings.initialPhase, 90.0f);
  EXPECT_EQ(st().settings.colorCyclePeriod, 3);
}

TEST_F(PresetTest, PartlyGivenAnswersInTheDialogueRows) {
  answers.frequencyRatio = 1.5f;
  answers.automaticPeriod = true;
  std::string ratioRow, phaseRow, confirmation, start;
  // The first action runs while the phase question waits, the second while the start key is
  // awaited, when the ratio and period rows are both complete.
  script({Action{[&] { phaseRow = textAt(15, 15, 31); }}, "45", enter, Action{[&] {
            ratioRow = textAt(13, 15, 34);
            confirmation = textAt(19, 15, 31);
            start = textAt(22, 15, 23);
          }},
          key('x'), Idle{5}});
  ASSERT_TRUE(runWithAnswers().scriptEnded);
  // Where the typed answer would stand, in the number format.
  EXPECT_EQ(ratioRow, "Frequency Ratio (Vert/Hor) =  1.5 ");
  EXPECT_EQ(phaseRow, "Initial Phase Diff. (Deg)  = ? ");
  // No S/A question: the period was found and is confirmed.
  EXPECT_EQ(confirmation, "Color Change Cycle Period =  2 ");
  EXPECT_EQ(start, "Any key to start  . . .");
  EXPECT_TRUE(inDrawing());
}

TEST_F(PresetTest, ASearchThatGivesUpAsksForThePeriodAfterAll) {
  // No count up to 99 closes this ratio: 99 cycles, for example, make 70.0029, whose fraction is
  // not below the 0.0001 bound. The first poll is therefore the fallback question's, with both
  // given answers already on screen.
  answers = {.frequencyRatio = 0.7071f, .initialPhase = 10.0f, .automaticPeriod = true};
  std::string ratioRow, phaseRow, giveUp;
  script({Action{[&] {
            ratioRow = textAt(13, 15, 36);
            phaseRow = textAt(15, 15, 33);
            giveUp = textAt(19, 15, 33);
          }},
          "3", enter, key('x'), Idle{5}});
  ASSERT_TRUE(runWithAnswers().scriptEnded);
  EXPECT_EQ(ratioRow, "Frequency Ratio (Vert/Hor) =  .7071 ");
  EXPECT_EQ(phaseRow, "Initial Phase Diff. (Deg)  =  10 ");
  EXPECT_EQ(giveUp, "Can't Set Automatic Color Period,");
  ASSERT_TRUE(inDrawing());
  EXPECT_EQ(textAt(24, 1, 21), "ColorCycle = 3  (E)nd");
}

}  // namespace
}  // namespace figure_testing
