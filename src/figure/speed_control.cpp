// The hot-key speeds, the counted busy wait after each segment and its
// calibration against the clock once per vertical cycle.
#include <limits>

#include "console/console.h"
#include "figure/figure.h"
#include "runtime/program_end.h"

namespace figure {

namespace {
using console::PrintSeparator;
using runtime::Working;
}  // namespace

void recalibrateDelay() {
  FigureState& st = state();
  runtime::markCallSite();
  console::moveCursor(22, 16);
  runtime::markCallSite();
  st.cycleSeconds = runtime::toSingle(Working{runtime::secondsSinceMidnight()} - Working{st.lastWrapSeconds});
  // A reading of its own: the next cycle is measured from here.
  st.lastWrapSeconds = runtime::secondsSinceMidnight();
  if (st.targetCycleSeconds > 0.0f) {
    // A cycle too short for the clock, or one across midnight, says nothing.
    if (st.cycleSeconds > 0.0f) {
      runtime::markCallSite();
      st.delayFactor = runtime::toSingle(
          runtime::divide(Working{st.delayFactor} * Working{st.targetCycleSeconds}, Working{st.cycleSeconds}));
    }
    if (st.delayFactor < 1.0f) st.delayFactor = 1.0f;
    runtime::markCallSite();
    console::printSingle(runtime::toSingle(runtime::floorValue(Working{st.delayFactor})), PrintSeparator::Semicolon);
    // Blanks out what a longer earlier text left on the row.
    console::printString("      ", PrintSeparator::Semicolon);
  } else {
    console::printString(" (none)      ", PrintSeparator::Semicolon);
  }
}

void countDelayTurns() {
  FigureState& st = state();
  runtime::markCallSite();
  st.delayCount = runtime::roundToLong(Working{st.delayFactor});
  const std::int32_t count = st.delayCount;
  std::int32_t turns = 0;
  for (std::int32_t turn = 1; runtime::compareLong(turn, count) <= 0; ++turn) {
    // Keeps each turn a real, equal cost that the compiler cannot remove.
    asm volatile("");
    turns = turn;
    if (turn == std::numeric_limits<std::int32_t>::max()) break;
  }
  st.delayTurnsTotal += turns;
}

void applyHotKeyCharacter(char key) {
  FigureState& st = state();
  switch (key) {
    case 'U': st.targetCycleSeconds = 0.0f; break;
    case 'F': st.targetCycleSeconds = 0.1f; break;
    case 'M': st.targetCycleSeconds = 0.5f; break;
    case 'S': st.targetCycleSeconds = 4.0f; break;
    case 'E': runtime::endProgram();
    default: break;  // any other key, an extended one included, does nothing
  }
}

}  // namespace figure
