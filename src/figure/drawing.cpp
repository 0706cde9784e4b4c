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
double stepPhase(double phase, double step, bool exact, const char* file = __builtin_FILE(),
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

// A line from the last point to (sin degree, the sine at `entry`), through
// the mapped sines. Only a call can move the mapping (none does in this
// program), and the sines follow it when one has.
void drawLineTo(FigureState& st, std::int16_t degree, std::size_t entry) {
  if (graphics::mappingChanges() != st.sinesMappedAt) [[unlikely]]
    mapSineTable(st);
  runtime::markCallSite();
  graphics::drawLineToPixel(st.sineColumns[static_cast<std::size_t>(degree)], st.sineRows[entry], st.drawColor);
}

// Where the drawing stands: the colour (kept in the state), the cycle
// within it, the degree of the segment, the vertical phase and the next
// segment's sine entry. The phase is carried here and copied to the state,
// where the rest of the program sees it.
struct Place {
  int cycle = 1;  // wide: a period of 32767 must not wrap the 16-bit index
  std::int16_t degree = 1;
  double phase = 0;
  std::size_t ahead = 0;
};

// A segment's first steps: the phase stepped (and, when it passes 360,
// recalibrateDelay and the wrap), then the line.
inline void stepAndDrawLine(FigureState& st, Place& at, double ratio, bool exact) {
  st.horizontalDegree = at.degree;
  st.verticalPhase = at.phase = stepPhase(at.phase, ratio, exact);
  std::size_t entry = at.ahead;
  // Strictly above: a phase of exactly 360 uses the table's last entry.
  if (at.phase > 360.0) [[unlikely]] {
    recalibrateDelay();
    st.verticalPhase = at.phase = stepPhase(at.phase, -360.0, exact);
    entry = phaseEntry(at.phase);
  } else if (!exact) {
    entry = phaseEntry(at.phase);
  }
  if (exact) at.ahead = entryAhead(at.phase, ratio);
  drawLineTo(st, at.degree, entry);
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

// A page that shares its only thread pays asyncify's bookkeeping in every
// function on the way to a wait: with the poll and the wait in the loop
// that draws every segment, the page drew 34.5 M segments/s, with this
// 43.1 M (bench/web_page_measure.js, three runs each, 2026-12-26). So the
// segments whose poll answers at once and that wait for nothing (speed U)
// run here, where nothing that may wait is called; the first that needs
// more returns, its line drawn and its poll still to make. Its own
// function, called anew after each return: an engine that compiles hot
// code anew uses the new code at the next call.
[[gnu::noinline]] void drawSegmentsAtOnce(FigureState& st, Place& place, double ratio, bool exact) {
  Place at = place;  // in registers: the line's call cannot touch them
  for (;;) {
    stepAndDrawLine(st, at, ratio, exact);
    if (st.delaying || !console::pollKeyAtOnce(st.hotKey)) break;
    advance(st, at);
  }
  place = at;
}

// The segments, colour after colour, for ever; only E ends the run. Each
// segment: the phase stepped and wrapped, the line, the key poll, the wait,
// the hot key.
[[noreturn]] void drawForEver(FigureState& st) {
  const double ratio = st.settings.frequencyRatio;
  const bool exact = phaseStepsAreExact(st.settings);
  Place place;
  place.phase = st.verticalPhase;
  place.ahead = entryAhead(place.phase, ratio);
  st.drawColor = firstDrawColor;
  st.cycleIndex = static_cast<std::int16_t>(place.cycle);
  for (;;) {
    drawSegmentsAtOnce(st, place, ratio, exact);
    // Polled now, acted on after the wait: a new speed starts with the next
    // segment.
    console::pollKey(st.hotKey);
    console::makeUpperCase(st.hotKey);
    delaySegment();
    applyHotKey(st.hotKey);
    advance(st, place);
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
