// The road of one run and the start-up dialogue in the text mode.
#include "console/console.h"
#include "console/line_input.h"
#include "entry_ranges.h"
#include "figure/figure.h"
#include "graphics/screen.h"
#include "print_steps.h"
#include "runtime/keyboard.h"
#include "runtime/program_end.h"

namespace figure {

namespace {

using console::PrintSeparator;

// Centred under the 25-character title: 23 characters, two leading blanks.
constexpr std::string_view credit = "  a C++20 demonstration";
static_assert(credit.size() == 23 && credit.substr(0, 2) == "  " && credit[2] != ' ');
}  // namespace

const std::string_view creditLine = credit;

// The steps of the dialogue return nothing; they hand their answers on through this state, where
// the later steps find them.
FigureState theFigureState;

// The order matters: the sine table must be filled before waitForStart, because drawFigures takes
// its first point from it, and the period must be settled before waitForStart shows it.
void runFigureProgram() {
  // drawFigures ends in an endless loop and does not return, so an immediate start skips the whole
  // dialogue.
  if (presetAnswersStartAtOnce()) drawFigures();
  showTitleScreen();
  buildSineTable();
  askFigureSettings();
  if (!takePresetPeriod()) chooseColorCyclePeriod();
  waitForStart();
}

void showTitleScreen() {
  runtime::markCallSite();
  graphics::setScreenMode(graphics::ScreenMode::Text);
  runtime::markCallSite();
  console::setTextColor(15, 1);
  console::clearTextWindow();
  blankLine();
  blankLine();
  zoneStep();
  console::printString("**  LISSAJOUS FIGURES  **", PrintSeparator::EndOfLine);
  blankLine();
  zoneStep();
  console::printString(creditLine, PrintSeparator::EndOfLine);
  blankLine();
  blankLine();
  zoneStep();
  console::printString("Note the following control Hot Keys :", PrintSeparator::EndOfLine);
  blankLine();
  zoneStep();
  console::printString("(U)ltrafast, (F)ast, (M)edium, (S)low and (E)nd .", PrintSeparator::EndOfLine);
  blankLine();
  blankLine();
}

void askFigureSettings() {
  FigureSettings& settings = theFigureState.settings;
  zoneStep();
  // The semicolon keeps the cursor behind the prompt, so that the answer stands on the same row.
  console::printString("Frequency Ratio (Vert/Hor) = ", PrintSeparator::Semicolon);
  runtime::markCallSite();
  inputOrPreset(settings.frequencyRatio, theFigureState.presets.frequencyRatio);
  blankLine();
  zoneStep();
  console::printString("Initial Phase Diff. (Deg)  = ", PrintSeparator::Semicolon);
  runtime::markCallSite();
  inputOrPreset(settings.initialPhase, theFigureState.presets.initialPhase);
}

void chooseColorCyclePeriod() {
  runtime::markCallSite();
  // From here on, clearing the text window touches only rows 19 to 24; the title and the answers
  // above stay visible.
  console::setTextWindow(19, 24);
  zoneStep();
  console::printString("Color Change Cycle Period -", PrintSeparator::EndOfLine);
  blankLine();
  zoneStep();
  console::printString("(S)et  or  (A)utomatic  ?", PrintSeparator::EndOfLine);
  blankLine();
  {
    // Keys are polled until S or A, each once one is there.
    runtime::ReadingKeys reading;
    for (;;) {
      console::waitForKey();
      theFigureState.choiceKey = console::toUpperText(console::pollKey());
      // A discarded key wakes waitForKey but gives no text. Without this test it would clear the
      // question and beep like a wrong answer.
      if (theFigureState.choiceKey.empty()) continue;
      console::clearTextWindow();
      // Lower case was raised above, so s and a count too. An extended key gives two characters
      // and matches neither.
      if (theFigureState.choiceKey == "S" || theFigureState.choiceKey == "A") break;
      // The question stays cleared; the next key is waited for on the empty window.
      console::beep();
    }
  }
  // The key-reading scope is closed before this point; inputNumber reads its line on its own and
  // repeats until the period lies within periodRange.
  if (theFigureState.choiceKey == "S") {
    zoneStep();
    console::printString("Color Change Cycle Period = ", PrintSeparator::Semicolon);
    runtime::markCallSite();
    console::inputNumber(theFigureState.settings.colorCyclePeriod, &periodRange);
    return;
  }
  // Only A can arrive here, since the loop ends on S or A alone.
  searchColorCyclePeriod();
}

void waitForStart() {
  console::clearTextWindow();
  zoneStep();
  console::printString("Color Change Cycle Period = ", PrintSeparator::Semicolon);
  console::printInteger(theFigureState.settings.colorCyclePeriod, PrintSeparator::EndOfLine);
  blankLine();
  blankLine();
  zoneStep();
  console::printString("Any key to start  . . .", PrintSeparator::EndOfLine);
  {
    // Any key that polling delivers starts the drawing; it is not looked at.
    runtime::ReadingKeys reading;
    // Waiting again after an empty text keeps a discarded key from starting the drawing; an
    // extended key does start it.
    do console::waitForKey();
    while (console::pollKey().empty());
  }
  // Called outside the block above, so that the key-reading scope does not last through the
  // endless drawing.
  drawFigures();
}

}  // namespace figure
