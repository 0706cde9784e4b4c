#include "bench_support.h"

#include "figure/figure.h"
#include "graphics/screen.h"
#include "runtime/machine.h"
#include "runtime/program_end.h"

namespace bench {

void resetMachine() {
  runtime::os::resetForTest();
  runtime::keyboard().reset();
  runtime::resetProgramEnd();
  runtime::setFloatingPointEnvironment();
  graphics::resetScreenForTest();
  figure::resetFigureState();
}

void prepareFigure(float ratio, float phase, std::int16_t period) {
  resetMachine();
  figure::buildSineTable();
  auto& settings = figure::state().settings;
  settings.frequencyRatio = ratio;
  settings.initialPhase = phase;
  settings.colorCyclePeriod = period;
}

}  // namespace bench
