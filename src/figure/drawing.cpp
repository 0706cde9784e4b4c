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

// The phase after one step, formed with a 64-bit significand and stored as
// a double; a sum that overflows stops the run here. The plain sum where it
// is exact: with the checked sum alone the drawing fell from 123 % / 135 %
// of drawing_bench's reference to 118 % / 122 % (medians of four pinned
// runs each, without the look-ahead below, 2026-12-26).
double phaseSum(double phase, double step, bool exact, const char* file = __builtin_FILE(),
                int line = __builtin_LINE()) {
  if (exact) return phase + step;
  runtime::markCallSite(file, line);
  return runtime::sumToDouble(phase, step);
}

// The next segment's sine-table entry, worked out before this segment's
// line where the steps are exact: the line's walk ends in branches that the
// processor may mispredict, and what comes before them survives the
// restart. Without it the drawing ran at 108 % / 123 % of drawing_bench's
// reference, with it at 126 % / 140 % (medians of three pinned runs side by
// side, 2026-12-26). Beyond the table the next phase wraps (it is at least
// 360.5), and its entry is looked up after the wrap instead.
std::size_t entryAhead(double phase, double ratio) {
  const std::int64_t next = runtime::roundDoubleToInt64(phase + ratio);
  return static_cast<std::uint64_t>(next) <= 360 ? static_cast<std::size_t>(next) : 0;
}

// Where the drawing stands: the colour (kept in the state), the cycle
// within it, the degree of the segment, the vertical phase, and the sine
// entry of this segment's end and of the next one's. The phase is carried
// here and copied to the state, where the rest of the program sees it.
struct Place {
  int cycle = 1;  // wide: a period of 32767 must not wrap the 16-bit index
  std::int16_t degree = 1;
  double phase = 0;
  double ratio = 0;
  bool exact = false;
  std::size_t entry = 0;
  std::size_t ahead = 0;
};

// The vertical phase steps by the ratio.
inline void stepPhase(FigureState& st, Place& at) {
  st.horizontalDegree = at.degree;
  st.verticalPhase = at.phase = phaseSum(at.phase, at.ratio, at.exact);
}

// Past 360 (strictly: a phase of exactly 360 uses the table's last entry)
// the delay is recalibrated and one 360 taken off; then the phase's sine
// entry, and where the steps are exact the next segment's.
inline void wrapPhase(FigureState& st, Place& at) {
  if (at.phase > 360.0) [[unlikely]] {
    recalibrateDelay();
    st.verticalPhase = at.phase = phaseSum(at.phase, -360.0, at.exact);
    at.entry = phaseEntry(at.phase);
  } else {
    at.entry = at.exact ? at.ahead : phaseEntry(at.phase);
  }
  if (at.exact) at.ahead = entryAhead(at.phase, at.ratio);
}

// A line from the last point to (sin degree, the sine at the phase), through
// the mapped sines. Only a call can move the mapping (none does in this
// program), and the sines follow it when one has.
inline void drawLine(FigureState& st, const Place& at) {
  if (graphics::mappingChanges() != st.sinesMappedAt) [[unlikely]]
    mapSineTable(st);
  runtime::markCallSite();
  graphics::drawLineToPixel(st.sineColumns[static_cast<std::size_t>(at.degree)], st.sineRows[at.entry], st.drawColor);
}

// The key polled after the line, upper-cased; acted on after the wait, so
// that a new speed starts with the next segment.
inline void pollHotKey(FigureState& st) {
  console::pollKey(st.hotKey);
  console::makeUpperCase(st.hotKey);
}

// On to the next segment: degree by degree, cycle by cycle, colours 16..33
// in turn and over again.
inline void advance(FigureState& st, Place& at) {
  if (++at.degree <= 360) [[likely]]
    return;
  at.degree = 1;
  if (st.limited) [[unlikely]]
    stopDrawingWhenDue(st, true);
  if (++at.cycle > st.settings.colorCyclePeriod) {
    at.cycle = 1;
    if (++st.drawColor > lastDrawColor) st.drawColor = firstDrawColor;
  }
  st.cycleIndex = static_cast<std::int16_t>(at.cycle);
}

// The segments, colour after colour, for ever; only E ends the run.
[[noreturn]] void drawForEver(FigureState& st) {
  Place at;
  at.phase = st.verticalPhase;
  at.ratio = st.settings.frequencyRatio;
  at.exact = phaseStepsAreExact(st.settings);
  at.ahead = entryAhead(at.phase, at.ratio);
  st.drawColor = firstDrawColor;
  st.cycleIndex = static_cast<std::int16_t>(at.cycle);
  for (;;) {
    stepPhase(st, at);
    wrapPhase(st, at);
    drawLine(st, at);
    pollHotKey(st);
    delaySegment();
    applyHotKey(st.hotKey);
    advance(st, at);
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

  drawForEver(st);
}

}  // namespace figure
