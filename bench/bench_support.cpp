#include "bench_support.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "console/layers.h"
#include "figure/figure.h"
#include "figure/test_hooks.h"
#include "graphics/screen.h"
#include "graphics/test_hooks.h"
#include "runtime/clock.h"
#include "runtime/keyboard.h"
#include "runtime/os_services.h"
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

double drawForSeconds(char firstKey, double seconds) {
  using Clock = std::chrono::steady_clock;
  const figure::FigureState& st = figure::figureState();
  const long perColor = st.settings.colorCyclePeriod * 360L;
  if (!(st.settings.frequencyRatio * 18 * st.settings.colorCyclePeriod > 1)) {
    std::fprintf(stderr, "drawForSeconds: the phase must wrap in every round of the colours\n");
    std::abort();
  }
  int readings = 0;
  long rounds = 0, lastPosition = 0, firstDrawn = 0, drawn = 0;
  Clock::time_point start{}, now{};
  runtime::os::setClock([&] {
    // The first reading is the one before the loop; timing starts at the
    // first wrap.
    if (++readings > 1) {
      long position = (st.drawColor - 16) * perColor + (st.cycleIndex - 1) * 360L + st.horizontalDegree;
      if (position < lastPosition) ++rounds;  // back at colour 16
      lastPosition = position;
      drawn = rounds * 18 * perColor + position - 1;  // the segment at hand is not drawn yet
      now = Clock::now();
      if (readings == 2) {
        start = now;
        firstDrawn = drawn;
      } else if (std::chrono::duration<double>(now - start).count() >= seconds) {
        throw StopDrawing{};
      }
    }
    return runtime::os::systemTimeOfDay();
  });
  runtime::keyboard().pushKey(runtime::KeyCode{static_cast<std::uint8_t>(firstKey), 0});
  try {
    figure::drawFigures();
  } catch (const StopDrawing&) {
  }
  runtime::os::setClock(nullptr);
  return static_cast<double>(drawn - firstDrawn) / std::chrono::duration<double>(now - start).count();
}

namespace {
long yieldsLeft = 0;
void countingYield(std::int64_t until) {
  if (until == runtime::os::yieldIfDue && --yieldsLeft <= 0) throw StopDrawing{};
}
}  // namespace

long drawCountedByYields(char firstKey, long segments) {
  const long yields = (segments + runtime::os::emptyTestsPerYield - 1) / runtime::os::emptyTestsPerYield;
  // The first comes at the first key test.
  yieldsLeft = yields + 1;
  runtime::os::setSharedThreadYield(&countingYield);
  runtime::keyboard().pushKey(runtime::KeyCode{static_cast<std::uint8_t>(firstKey), 0});
  try {
    figure::drawFigures();
  } catch (const StopDrawing&) {
  }
  runtime::os::setSharedThreadYield(nullptr);
  return yields * runtime::os::emptyTestsPerYield;
}

}  // namespace bench
