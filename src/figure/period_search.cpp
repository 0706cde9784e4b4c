// The colour period found as the number of horizontal cycles after which
// the figure closes on itself.
#include "console/console.h"
#include "console/line_input.h"
#include "entry_ranges.h"
#include "figure/figure.h"
#include "print_steps.h"
#include "runtime/program_end.h"

namespace figure {

namespace {

// The single-precision 0.0001 and 0.999 widened: the bounds are compared
// with their exact binary values.
constexpr double lowerTolerance = 9.999999747378752E-05;
constexpr double upperTolerance = 0.9990000128746033;
static_assert(lowerTolerance == static_cast<double>(0.0001f));
static_assert(upperTolerance == static_cast<double>(0.999f));
constexpr std::int16_t giveUpCount = 100;

}  // namespace

void askForFallbackPeriod() {
  using console::PrintSeparator;
  zoneStep();
  console::printString("Can't Set Automatic Color Period,", PrintSeparator::EndOfLine);
  blankLine();
  zoneStep();
  console::printString("( search exceeded 100 cycles ) -", PrintSeparator::EndOfLine);
  blankLine();
  zoneStep();
  console::printString("Color Change Cycle Period = ", PrintSeparator::Semicolon);
  runtime::markCallSite();
  console::inputNumber(figureState().settings.colorCyclePeriod, &periodRange);
}

void searchColorCyclePeriod() {
  if (!findColorCyclePeriod()) askForFallbackPeriod();
}

bool findColorCyclePeriod() {
  using runtime::Working;
  FigureState& st = figureState();
  FigureSettings& settings = st.settings;
  // The count and the phase start from the zeros of a fresh run.
  do {
    ++settings.colorCyclePeriod;
    runtime::markCallSite();
    st.verticalPhase =
        runtime::toDouble(Working{st.verticalPhase} + Working{360.0f} * Working{settings.frequencyRatio});
    Working turns = runtime::keepWorking(Working{st.verticalPhase} / Working{360.0});
    runtime::markCallSite();
    st.closureFraction = runtime::toDouble(turns - runtime::floorValue(turns));
  } while (!(st.closureFraction < lowerTolerance || st.closureFraction > upperTolerance ||
             settings.colorCyclePeriod == giveUpCount));
  // Giving up goes by the count alone, even when the last turn closed.
  return settings.colorCyclePeriod != giveUpCount;
}

}  // namespace figure
