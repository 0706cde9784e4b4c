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

void delaySegment() {
  FigureState& st = state();
  if (!(st.targetCycleSeconds > 0.0f)) return;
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

void applyHotKey(const std::string& hotKey) {
  // Every hot key is one character; most segments bring none.
  if (hotKey.size() != 1) return;
  FigureState& st = state();
  if (hotKey == "U") {
    st.targetCycleSeconds = 0.0f;
  } else if (hotKey == "F") {
    st.targetCycleSeconds = 0.1f;
  } else if (hotKey == "M") {
    st.targetCycleSeconds = 0.5f;
  } else if (hotKey == "S") {
    st.targetCycleSeconds = 4.0f;
  } else if (hotKey == "E") {
    runtime::endProgram();
  }
}

}  // namespace figure
