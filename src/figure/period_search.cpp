// The colour period found as the number of horizontal cycles after which
// the figure closes on itself.
#include "console/console.h"
#include "console/line_input.h"
#include "entry_ranges.h"
#include "figure/drawing_limit.h"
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

// One turn of the search: the phase moves on by a whole horizontal cycle,
// and the fraction of a vertical turn that it stands past a whole one.
double closureStep(double& phase, runtime::Single ratio) {
  using runtime::Working;
  phase = runtime::toDouble(Working{phase} + Working{360.0f} * Working{ratio});
  Working turns = runtime::keepWorking(Working{phase} / Working{360.0});
  return runtime::toDouble(turns - runtime::floorValue(turns));
}

bool closes(double fraction) { return fraction < lowerTolerance || fraction > upperTolerance; }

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
  FigureState& st = figureState();
  FigureSettings& settings = st.settings;
  // The count and the phase start from the zeros of a fresh run.
  do {
    ++settings.colorCyclePeriod;
    runtime::markCallSite();
    st.closureFraction = closureStep(st.verticalPhase, settings.frequencyRatio);
  } while (!(closes(st.closureFraction) || settings.colorCyclePeriod == giveUpCount));
  // Giving up goes by the count alone, even when the last turn closed.
  return settings.colorCyclePeriod != giveUpCount;
}

std::int16_t closingCycles(runtime::Single ratio, std::int16_t limit) {
  double phase = 0;
  for (std::int16_t count = 1; count <= limit; ++count)
    if (closes(closureStep(phase, ratio))) return count;
  return 0;
}

}  // namespace figure
