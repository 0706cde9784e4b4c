#include "bench_support.h"

#include <cstdio>
#include <cstdlib>

#include "console/layers.h"
#include "figure/figure.h"
#include "figure/test_hooks.h"
#include "graphics/screen.h"
#include "graphics/test_hooks.h"
#include "runtime/clock.h"
#include "runtime/keyboard.h"
#include "runtime/program_end.h"
#include "runtime/test_hooks.h"

namespace bench {

void resetMachine() {
  console::connectLayers();
  runtime::resetRunForTest();
  graphics::resetScreenForTest();
  figure::resetFigureState();
}

void prepareFigure(float ratio, float phase, std::int16_t period) {
  resetMachine();
  figure::buildSineTable();
  auto& settings = figure::figureState().settings;
  settings.frequencyRatio = ratio;
  settings.initialPhase = phase;
  settings.colorCyclePeriod = period;
}

long drawSegments(char firstKey, long segments) {
  const figure::FigureState& st = figure::figureState();
  const long perColor = st.settings.colorCyclePeriod * 360L;
  if (!(st.settings.frequencyRatio * 18 * st.settings.colorCyclePeriod > 1)) {
    std::fprintf(stderr, "drawSegments: the phase must wrap in every round of the colours\n");
    std::abort();
  }
  bool started = false;
  long rounds = 0, lastPosition = 0, drawn = 0;
  runtime::os::setClock([&] {
    // The first reading is the one before the loop.
    if (started) {
      long position = (st.drawColor - 16) * perColor + (st.cycleIndex - 1) * 360L + st.horizontalDegree;
      if (position < lastPosition) ++rounds;  // back at colour 16
      lastPosition = position;
      drawn = rounds * 18 * perColor + position - 1;  // the segment at hand is not drawn yet
      if (drawn >= segments) throw StopDrawing{};
    }
    started = true;
    return runtime::os::systemTimeOfDay();
  });
  runtime::keyboard().pushKey(runtime::KeyCode{static_cast<std::uint8_t>(firstKey), 0});
  try {
    figure::drawFigures();
  } catch (const StopDrawing&) {
  }
  runtime::os::setClock(nullptr);
  return drawn;
}

}  // namespace bench
