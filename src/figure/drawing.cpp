// The endless drawing loop: one segment per horizontal degree, colours
// 16..33 in turn, the status rows below the figure.
#include <cmath>

#include "console/console.h"
#include "console/line_input.h"
#include "figure/figure.h"
#include "graphics/screen.h"
#include "runtime/delay.h"
#include "runtime/program_end.h"

namespace figure {

namespace {

using console::PrintSeparator;
using runtime::Working;

constexpr std::int16_t firstDrawColor = 16;
constexpr std::int16_t lastDrawColor = 33;
constexpr std::int16_t firstPointColor = 1;

// The vertical phase rounded to a whole degree, the sine table's entry. The
// dialogue keeps the phase within the table; the check only keeps a bad
// state from reading past it, and marks its place only when it fails.
std::size_t phaseEntry(double phase) {
  // The phase is a double, so the cheaper double rounding gives the same.
  const std::int64_t degree = runtime::roundDoubleToInt64(phase);
  if (static_cast<std::uint64_t>(degree) > 360) [[unlikely]] {
    runtime::markCallSite();
    runtime::roundDoubleToInteger(phase);  // beyond 16 bits: error 6
    runtime::raiseRunTimeError(runtime::ErrorCode::IllegalFunctionCall);
  }
  return static_cast<std::size_t>(degree);
}

runtime::Single phaseSine(const FigureState& st, double phase) { return st.sineTable[phaseEntry(phase)]; }

void setUpScreen() {
  runtime::markCallSite();
  graphics::setScreenMode(graphics::ScreenMode::Graphics256);
  // The figure keeps above pixel row 166; the status rows 22..24 lie below.
  runtime::markCallSite();
  graphics::setViewport(0, 0, 319, 165);
  runtime::markCallSite();
  graphics::setWorldWindow(-1.0f, -1.0f, 1.0f, 1.0f, false);
}

// Every segment ends at a pair of sines: mapped once, they take the
// mapping's roundings out of the loop. The program's window holds every
// sine, so that none of them can fault.
void mapSineTable(FigureState& st) {
  for (std::size_t i = 0; i < st.sineTable.size(); ++i) {
    const runtime::Single sine = st.sineTable[i];
    st.sineColumns[i] = graphics::mapWorldToPixel(sine, 0.0f).x;
    st.sineRows[i] = graphics::mapWorldToPixel(0.0f, sine).y;
  }
  st.sinesMappedAt = graphics::mappingChanges();
}

void printStatusRows(const FigureSettings& settings) {
  runtime::markCallSite();
  console::moveCursor(23, 1);
  console::printString("Freq.Ratio =", PrintSeparator::Semicolon);
  console::printSingle(settings.frequencyRatio, PrintSeparator::Semicolon);
  console::printString(" Init.Phase =", PrintSeparator::Semicolon);
  console::printSingle(settings.initialPhase, PrintSeparator::EndOfLine);
  console::printString("ColorCycle =", PrintSeparator::Semicolon);
  console::printInteger(settings.colorCyclePeriod, PrintSeparator::Semicolon);
  console::printString(" (E)nd  . . .", PrintSeparator::Semicolon);
  runtime::markCallSite();
  console::moveCursor(22, 1);
  // The value follows at the first phase wrap.
  console::printString("Delay Factor = ", PrintSeparator::Semicolon);
}

// With the dialogue's bounds on the ratio and the phase, and neither with a
// bit below 2^-43, every vertical phase is a multiple of 2^-43 below 1024
// (it never passes 720): a double holds each exactly, so the plain double
// sums are the extended ones and cannot overflow. Anything else takes the
// checked sums.
bool phaseStepsAreExact(const FigureSettings& settings) {
  auto onGrid = [](runtime::Single value) {
    const double scaled = double{value} * 0x1p43;
    return value >= 0.0f && value <= 360.0f && scaled == std::floor(scaled);
  };
  return onGrid(settings.frequencyRatio) && onGrid(settings.initialPhase);
}

// The checked sum may stop the run, so its place is marked; the exact one
// cannot.
template <bool exactSteps>
double stepPhase(double phase, double step, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
  if constexpr (exactSteps) return phase + step;
  runtime::markCallSite(file, line);
  return runtime::sumToDouble(phase, step);
}

// The next segment's table entry, worked out before this segment's line: a
// line's walk ends in branches that the processor may mispredict, and what
// comes before them in the program survives the restart. Only with exact
// steps, where the next phase is the plain sum: the entry is then the one
// phaseEntry gives, unless that phase wraps, which takes the checked
// lookup after the wrap instead.
std::size_t entryAhead(double phase, double ratio) {
  const std::int64_t next = runtime::roundDoubleToInt64(phase + ratio);
  // Beyond the table the next phase wraps (it is at least 360.5).
  return static_cast<std::uint64_t>(next) <= 360 ? static_cast<std::size_t>(next) : 0;
}

// One segment up to its line; returns the vertical phase after it. The
// phase is carried in a register from segment to segment and copied to the
// state, where the rest of the program sees it; the ratio, which the
// drawing never changes, is carried as a double.
template <bool exactSteps>
inline double drawSegmentLine(FigureState& st, std::int16_t degree, double phase, double ratio, std::size_t& ahead) {
  // Looked up first: it does not depend on the phase, so it is ready by the
  // time the line needs it.
  const std::int16_t x = st.sineColumns[static_cast<std::size_t>(degree)];
  phase = stepPhase<exactSteps>(phase, ratio);
  st.verticalPhase = phase;
  std::size_t entry = ahead;
  // Strictly above: a phase of exactly 360 uses the table's last entry.
  if (phase > 360.0) [[unlikely]] {
    recalibrateDelay();
    phase = stepPhase<exactSteps>(phase, -360.0);
    st.verticalPhase = phase;
    entry = phaseEntry(phase);
  } else if constexpr (!exactSteps) {
    entry = phaseEntry(phase);
  }
  if constexpr (exactSteps) ahead = entryAhead(phase, ratio);
  runtime::markCallSite();
  graphics::drawLineToPixel(x, st.sineRows[entry], st.drawColor);
  return phase;
}

// The rest of a segment. Polled now, acted on after the wait: a new speed
// starts with the next segment.
inline void finishSegment(FigureState& st) {
  console::pollKey(st.hotKey);
  if (st.hotKey.empty()) [[likely]] {
    delaySegment();
    return;
  }
  console::makeUpperCase(st.hotKey);
  delaySegment();
  applyHotKey(st.hotKey);
}

// Only a call can move the mapping (none does in this program): after the
// slow way of a segment, the mapped sines are checked.
inline void keepSinesMapped(FigureState& st) {
  if (graphics::mappingChanges() != st.sinesMappedAt) [[unlikely]]
    mapSineTable(st);
}

// Where the endless loops stand: the colour (kept in the state), the cycle
// within it and the degree of the segment.
struct LoopPlace {
  int cycle = 1;
  std::int16_t degree = 1;
};

// On to the next segment: degree by degree, cycle by cycle, colours 16..33
// in turn and over again.
inline void advance(FigureState& st, LoopPlace& place) {
  if (++place.degree <= 360) [[likely]]
    return;
  place.degree = 1;
  if (st.limited) [[unlikely]]
    stopDrawingWhenDue(st, true);
  // A wide counter: a period of 32767 must not wrap the 16-bit index.
  if (++place.cycle > st.settings.colorCyclePeriod) {
    place.cycle = 1;
    if (++st.drawColor > lastDrawColor) st.drawColor = firstDrawColor;
  }
  st.cycleIndex = static_cast<std::int16_t>(place.cycle);
}

// Whole segments for as long as each needs no wait and its key poll finds
// nothing without a call; returns at the first that does, its line drawn
// and its poll still to do. Out of line and free of every call that may
// wait: a page that shares its only thread then keeps the bookkeeping for
// suspending the program out of the loop that draws nearly every segment.
template <bool exactSteps>
[[gnu::noinline]] void drawQuietSegments(FigureState& st, LoopPlace& place, double& phase, double ratio,
                                         std::size_t& ahead) {
  LoopPlace here = place;
  double phaseHere = phase;
  std::size_t aheadHere = ahead;
  // Where keys come only while the thread is lent, the polls up to then
  // cannot find one: they are taken at once, and their segments test none.
  int quiet = console::takeQuietPolls(st.hotKey);
  for (;;) {
    st.horizontalDegree = here.degree;
    phaseHere = drawSegmentLine<exactSteps>(st, here.degree, phaseHere, ratio, aheadHere);
    if (st.delaying) break;
    if (quiet > 0) {
      --quiet;
    } else if (!console::pollFindsNothing(st.hotKey)) {
      break;
    }
    advance(st, here);
  }
  console::giveBackQuietPolls(quiet);
  place = here;
  phase = phaseHere;
  ahead = aheadHere;
}

template <bool exactSteps>
[[noreturn]] void drawForEver(FigureState& st) {
  double phase = st.verticalPhase;
  const double ratio = st.settings.frequencyRatio;
  // Unused without exact steps.
  std::size_t ahead = exactSteps ? entryAhead(phase, ratio) : 0;
  LoopPlace place;
  st.drawColor = firstDrawColor;
  st.cycleIndex = static_cast<std::int16_t>(place.cycle);
  // Two calls, so that no optimiser folds the quiet loop into this one, a
  // function that never returns: an engine that compiles the code it runs
  // often anew uses the new code at the next call.
  drawQuietSegments<exactSteps>(st, place, phase, ratio, ahead);
  for (;;) {
    finishSegment(st);
    keepSinesMapped(st);
    advance(st, place);
    drawQuietSegments<exactSteps>(st, place, phase, ratio, ahead);
  }
}

}  // namespace

void drawFigures() {
  FigureState& st = figureState();
  setUpScreen();
  mapSineTable(st);
  setUpPalette();
  if (st.presets.showStatusRows) printStatusRows(st.settings);

  st.verticalPhase = st.settings.initialPhase;
  runtime::Single y = phaseSine(st, st.verticalPhase);
  runtime::markCallSite();
  graphics::plotPoint(0.0f, y, firstPointColor);

  applyHotKeyCharacter(st.presets.startSpeed);  // M unless chosen before the run
  st.delayFactor = 5.0f;
  st.lastWrapSeconds = runtime::secondsSinceMidnight();
  st.delayDeadline = runtime::os::steadyNanoseconds();
  st.noneShown = false;  // the mode change cleared the row
  st.cycleUnmeasured = false;

  if (phaseStepsAreExact(st.settings)) drawForEver<true>(st);
  drawForEver<false>(st);
}

}  // namespace figure
