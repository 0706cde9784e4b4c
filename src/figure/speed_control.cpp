// The hot-key speeds, the wait after each segment (counted turns, slept as
// slices of time) and its calibration against the clock once per vertical
// cycle.
#include "console/console.h"
#include "figure/figure.h"
#include "runtime/delay.h"
#include "runtime/program_end.h"

namespace figure {

namespace {
using console::PrintSeparator;
using runtime::Working;
constexpr std::string_view noneText = " (none)      ";
}  // namespace

void recalibrateDelay() {
  FigureState& st = figureState();
  const bool shown = st.presets.showStatusRows;
  if (shown) {
    runtime::markCallSite();
    console::moveCursor(22, 16);
  }
  runtime::markCallSite();
  st.cycleSeconds = runtime::singleDifference(runtime::secondsSinceMidnight(), st.lastWrapSeconds);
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
    // A cycle has at least one segment, so no segment needs to wait longer
    // than the wanted cycle. Only a clock that jumped can ask for more, and
    // this keeps the factor within the count and the wait within reason.
    constexpr Working turnsPerSecond = 1'000'000'000 / delayTurnNanoseconds;
    const runtime::Single longest = runtime::toSingle(Working{st.targetCycleSeconds} * turnsPerSecond);
    if (st.delayFactor > longest) st.delayFactor = longest;
    if (shown) {
      runtime::markCallSite();
      console::printSingle(runtime::toSingle(runtime::floorValue(Working{st.delayFactor})), PrintSeparator::Semicolon);
      // Blanks out what a longer earlier text left on the row.
      console::printString("      ", PrintSeparator::Semicolon);
    }
    st.noneShown = false;
  } else if (!shown) {
    // Nothing on the screen to keep.
  } else if (st.noneShown) {
    // The row shows it already (nothing else writes there): only the cursor
    // goes where the print would leave it. At U this comes once per cycle.
    console::moveCursor(22, 16 + static_cast<int>(noneText.size()));
  } else {
    console::printString(noneText, PrintSeparator::Semicolon);
    st.noneShown = true;
  }
}

void waitDelayTurns() {
  FigureState& st = figureState();
  runtime::markCallSite();
  // A single is exact in a double, so the double rounding is the working
  // one, and needs no long double where that is a software type.
  st.delayCount = runtime::roundDoubleToLong(st.delayFactor);
  // The turns of a count from 1 while not above delayCount.
  const std::int64_t turns = st.delayCount > 0 ? st.delayCount : 0;
  st.delayTurnsTotal += turns;

  const std::int64_t now = runtime::os::steadyNanoseconds();
  std::int64_t start = st.delayDeadline;
  if (start < now - largestLagNanoseconds) start = now - largestLagNanoseconds;
  st.delayDeadline = start + turns * delayTurnNanoseconds;
  std::int64_t wakeAt = st.delayDeadline;
  if (st.limited) [[unlikely]] {
    stopDrawingWhenDue(st, false);
    // A long wait (a slow speed at a high ratio) ends with the drawing.
    if (st.stopAt > 0 && st.stopAt < wakeAt) wakeAt = st.stopAt;
  }
  if (wakeAt - now >= shortestSleepNanoseconds) runtime::os::sleepUntil(wakeAt);
  if (st.limited && wakeAt != st.delayDeadline) [[unlikely]]
    stopDrawingWhenDue(st, false);
}

void applyHotKeyCharacter(char key) {
  FigureState& st = figureState();
  switch (key) {
    case 'U': st.targetCycleSeconds = 0.0f; break;
    case 'F': st.targetCycleSeconds = 0.1f; break;
    case 'M': st.targetCycleSeconds = 0.5f; break;
    case 'S': st.targetCycleSeconds = 4.0f; break;
    case 'E': runtime::endProgram();
    default: return;  // any other key, an extended one included, does nothing
  }
  st.delaying = st.targetCycleSeconds > 0.0f;
}

}  // namespace figure
