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

void keepFactorInBounds(FigureState& st) {
  if (st.delayFactor < 1.0f) st.delayFactor = 1.0f;
  // A cycle has at least one segment, so no segment needs to wait longer
  // than the wanted cycle. Only a clock that jumped can ask for more, and
  // this keeps the factor within the count and the wait within reason.
  constexpr Working turnsPerSecond = 1'000'000'000 / delayTurnNanoseconds;
  const runtime::Single longest = runtime::toSingle(Working{st.targetCycleSeconds} * turnsPerSecond);
  if (st.delayFactor > longest) st.delayFactor = longest;
}

// A speed key ends the wait under way (see waitDelayTurns): the drawing goes
// on at once, and the cycle's time no longer measures the factor. From one
// wanted time to another the factor is scaled at once, so that the new
// speed shows within a segment rather than after the cycle's wrap.
void changeSpeed(FigureState& st, runtime::Single target) {
  const std::int64_t now = runtime::os::steadyNanoseconds();
  if (st.delayDeadline - now >= shortestSleepNanoseconds) {
    st.delayDeadline = now;
    st.cycleUnmeasured = true;
  }
  const runtime::Single previous = st.targetCycleSeconds;
  st.targetCycleSeconds = target;
  st.delaying = target > 0.0f;
  if (previous > 0.0f && target > 0.0f && target != previous) {
    st.delayFactor = runtime::toSingle(runtime::divide(Working{st.delayFactor} * Working{target}, Working{previous}));
    keepFactorInBounds(st);
    st.cycleUnmeasured = true;
  }
}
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
    // A cycle too short for the clock, or one across midnight, says nothing;
    // nor does one whose waits a key cut short.
    if (st.cycleSeconds > 0.0f && !st.cycleUnmeasured) {
      runtime::markCallSite();
      st.delayFactor = runtime::toSingle(
          runtime::divide(Working{st.delayFactor} * Working{st.targetCycleSeconds}, Working{st.cycleSeconds}));
    }
    keepFactorInBounds(st);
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
  st.cycleUnmeasured = false;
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
  // A hot key in hand is acted on right after the wait, which it ends.
  if (isHotKey(st.hotKey)) return;
  const std::int64_t wakeAt = st.limited ? limitedWakeTime(st, st.delayDeadline) : st.delayDeadline;
  if (wakeAt - now < shortestSleepNanoseconds) return;
  runtime::os::sleepUntil(wakeAt);
  if (st.limited) [[unlikely]]
    stopDrawingWhenDue(st, false);
  // A key that came during the sleep ended it: the next segment polls it at
  // once, and the rest of the wait is forgotten.
  const std::int64_t woken = runtime::os::steadyNanoseconds();
  if (st.delayDeadline - woken >= shortestSleepNanoseconds) {
    st.delayDeadline = woken;
    st.cycleUnmeasured = true;
  }
}

void applyHotKeyCharacter(char key) {
  FigureState& st = figureState();
  switch (key) {
    case 'U': changeSpeed(st, 0.0f); return;
    case 'F': changeSpeed(st, 0.1f); return;
    case 'M': changeSpeed(st, 0.5f); return;
    case 'S': changeSpeed(st, 4.0f); return;
    case 'E': runtime::endProgram();
    default: return;  // any other key, an extended one included, does nothing
  }
}

}  // namespace figure
