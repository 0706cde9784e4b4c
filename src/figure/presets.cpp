// The dialogue's road when some or all answers were given before the run.
#include "figure/presets.h"

#include "console/console.h"
#include "console/line_input.h"
#include "figure/entry_ranges.h"
#include "figure/figure.h"
#include "runtime/program_end.h"

namespace figure {

void setPresetAnswers(const PresetAnswers& answers) { figureState().presets = answers; }

void inputOrPreset(runtime::Single& target, const std::optional<runtime::Single>& preset) {
  if (!preset) {
    console::inputNumber(target, &degreeRange);  // the caller marked its call site
    return;
  }
  // Shown where the typed answer would stand; the next question follows on
  // the same row as after Enter.
  target = *preset;
  console::printSingle(target, console::PrintSeparator::EndOfLine);
}

bool presetAnswersStartAtOnce() {
  FigureState& st = figureState();
  const PresetAnswers& preset = st.presets;
  if (!preset.complete()) return false;
  st.settings.frequencyRatio = *preset.frequencyRatio;
  st.settings.initialPhase = *preset.initialPhase;
  buildSineTable();
  if (!preset.automaticPeriod) {
    st.settings.colorCyclePeriod = *preset.colorCyclePeriod;
    return true;
  }
  if (findColorCyclePeriod()) return true;
  // The search gave up: the dialogue is shown after all, and its search
  // starts again from the zeros of a fresh run.
  st.settings.colorCyclePeriod = 0;
  st.verticalPhase = 0;
  st.closureFraction = 0;
  return false;
}

bool takePresetPeriod() {
  FigureState& st = figureState();
  const PresetAnswers& preset = st.presets;
  if (!preset.periodGiven()) return false;
  runtime::markCallSite();
  console::setTextWindow(19, 24);
  if (preset.automaticPeriod)
    searchColorCyclePeriod();
  else
    st.settings.colorCyclePeriod = *preset.colorCyclePeriod;
  return true;
}

}  // namespace figure
