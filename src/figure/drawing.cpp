// The endless drawing loop: one segment per horizontal degree, colours
// 16..33 in turn, the status rows below the figure.
#include "console/console.h"
#include "console/line_input.h"
#include "figure/figure.h"
#include "graphics/screen.h"
#include "runtime/program_end.h"

namespace figure {

namespace {

using console::PrintSeparator;
using runtime::Working;

constexpr std::int16_t firstDrawColor = 16;
constexpr std::int16_t lastDrawColor = 33;
constexpr std::int16_t firstPointColor = 1;

// The sine of the vertical phase rounded to a whole degree. The dialogue
// keeps the phase within the table; this guard only keeps a bad state from
// reading past it.
runtime::Single phaseSine(const FigureState& st) {
  runtime::markCallSite();
  // The phase is a double, so the cheaper double rounding gives the same.
  std::int16_t degree = runtime::roundDoubleToInteger(st.verticalPhase);
  if (degree < 0 || degree > 360) runtime::raiseRunTimeError(runtime::ErrorCode::IllegalFunctionCall);
  return st.sineTable[static_cast<std::size_t>(degree)];
}

void setUpScreen() {
  runtime::markCallSite();
  graphics::setScreenMode(graphics::ScreenMode::Graphics256);
  // The figure keeps above pixel row 166; the status rows 22..24 lie below.
  runtime::markCallSite();
  graphics::setViewport(0, 0, 319, 165);
  runtime::markCallSite();
  graphics::setWorldWindow(-1.0f, -1.0f, 1.0f, 1.0f, false);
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

void drawSegment(FigureState& st, std::int16_t degree) {
  // Looked up first: it does not depend on the phase, so it is ready by the
  // time the line needs it.
  const runtime::Single x = st.sineTable[static_cast<std::size_t>(degree)];
  const FigureSettings& settings = st.settings;
  runtime::markCallSite();
  runtime::addToDouble(st.verticalPhase, Working{settings.frequencyRatio});
  // Strictly above: a phase of exactly 360 uses the table's last entry.
  if (st.verticalPhase > 360.0) {
    recalibrateDelay();
    runtime::markCallSite();
    runtime::addToDouble(st.verticalPhase, Working{-360.0});
  }
  runtime::Single y = phaseSine(st);
  runtime::markCallSite();
  graphics::drawLineTo(x, y, st.drawColor);
  // Polled now, acted on after the wait: a new speed starts with the next segment.
  console::pollKey(st.hotKey);
  console::makeUpperCase(st.hotKey);
  delaySegment();
  applyHotKey(st.hotKey);
}

}  // namespace

void drawFigures() {
  FigureState& st = state();
  setUpScreen();
  setUpPalette();
  printStatusRows(st.settings);

  st.verticalPhase = st.settings.initialPhase;
  runtime::Single y = phaseSine(st);
  runtime::markCallSite();
  graphics::plotPoint(0.0f, y, firstPointColor);

  applyHotKeyCharacter(st.presets.startSpeed);  // M unless chosen before the run
  st.delayFactor = 5.0f;
  st.lastWrapSeconds = runtime::secondsSinceMidnight();

  for (;;) {
    for (st.drawColor = firstDrawColor; st.drawColor <= lastDrawColor; ++st.drawColor) {
      // A wide counter: a limit of 32767 must not wrap the 16-bit index.
      const int limit = st.settings.colorCyclePeriod;
      for (int cycle = 1; cycle <= limit; ++cycle) {
        st.cycleIndex = static_cast<std::int16_t>(cycle);
        for (std::int16_t degree = 1; degree <= 360; ++degree) {
          st.horizontalDegree = degree;
          drawSegment(st, degree);
        }
      }
    }
  }
}

}  // namespace figure
