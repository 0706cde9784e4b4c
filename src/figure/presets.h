// Answers given before the run starts (on the command line): the dialogue
// asks only for the others, and with all of them the drawing starts at once.
#pragma once

#include <cstdint>
#include <optional>

#include "runtime/numbers.h"

namespace figure {

struct PresetAnswers {
  // Each already within the range the dialogue accepts.
  std::optional<runtime::Single> frequencyRatio{};
  std::optional<runtime::Single> initialPhase{};
  std::optional<std::int16_t> colorCyclePeriod{};
  bool automaticPeriod = false;  // search for the period, as A does
  char startSpeed = 'M';         // the hot key whose speed the drawing starts at: U, F, M or S
  bool showStatusRows = true;    // false: the picture holds the figure alone (a screen saver's)

  bool periodGiven() const { return colorCyclePeriod.has_value() || automaticPeriod; }
  bool complete() const { return frequencyRatio && initialPhase && periodGiven(); }
};

// Set before runFigureProgram; forgotten when a test resets the run.
void setPresetAnswers(const PresetAnswers& answers);

}  // namespace figure
