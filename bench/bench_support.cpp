#include "bench_support.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "console/layers.h"
#include "figure/figure.h"
#include "graphics/screen.h"
#include "graphics/test_hooks.h"
#include "runtime/clock.h"
#include "runtime/keyboard.h"
#include "runtime/os_services.h"
#include "runtime/program_end.h"
#include "runtime/test_hooks.h"
#include "support/scripted_environment.h"

namespace bench {

void resetMachine() {
  console::connectLayers();
  runtime::resetRunForTest();
  graphics::resetScreenForTest();
  figure::figureState() = figure::FigureState{};
}

void prepareFigure(float ratio, float phase, std::int16_t period) {
  resetMachine();
  figure::buildSineTable();
  auto& settings = figure::figureState().settings;
  settings.frequencyRatio = ratio;
  settings.initialPhase = phase;
  settings.colorCyclePeriod = period;
}

namespace {

// Draws with the given first key until atWrap(drawn), called at every phase
// wrap with the segments drawn before it (worked out from the loops' place,
// read from the clock that the wraps read), says to stop.
template <typename AtWrap>
void drawUntilWrap(const char* caller, char firstKey, AtWrap atWrap) {
  const figure::FigureState& st = figure::figureState();
  const long perColor = st.settings.colorCyclePeriod * 360L;
  if (!(st.settings.frequencyRatio * 18 * st.settings.colorCyclePeriod > 1)) {
    std::fprintf(stderr, "%s: the phase must wrap in every round of the colours\n", caller);
    std::abort();
  }
  bool started = false;
  long rounds = 0, lastPosition = 0;
  testing_support::ScriptedEnvironment environment;
  environment.setClock([&] {
    // The first reading is the one before the loop.
    if (started) {
      long position = (st.drawColor - 16) * perColor + (st.cycleIndex - 1) * 360L + st.horizontalDegree;
      if (position < lastPosition) ++rounds;  // back at colour 16
      lastPosition = position;
      // The segment at hand is not drawn yet.
      if (atWrap(rounds * 18 * perColor + position - 1)) throw StopDrawing{};
    }
    started = true;
    return runtime::os::systemTimeOfDay();
  });
  environment.install();
  runtime::keyboard().pushKey(runtime::KeyCode{static_cast<std::uint8_t>(firstKey), 0});
  try {
    figure::drawFigures();
  } catch (const StopDrawing&) {
  }
}

}  // namespace

long drawSegments(char firstKey, long segments) {
  long drawn = 0;
  drawUntilWrap("drawSegments", firstKey, [&](long drawnNow) {
    drawn = drawnNow;
    return drawn >= segments;
  });
  return drawn;
}

double drawForSeconds(char firstKey, double seconds) {
  using Clock = std::chrono::steady_clock;
  // Timed from the first wrap.
  long firstDrawn = -1, drawn = 0;
  Clock::time_point start{}, now{};
  drawUntilWrap("drawForSeconds", firstKey, [&](long drawnNow) {
    drawn = drawnNow;
    now = Clock::now();
    if (firstDrawn < 0) {
      firstDrawn = drawn;
      start = now;
      return false;
    }
    return std::chrono::duration<double>(now - start).count() >= seconds;
  });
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
