// Runs the drawing headless with the real clock and prints the seconds that
// a vertical cycle takes at the speeds F, M and S (ratio 1.5), measured with
// a steady clock between phase wraps, three wraps after each speed change.
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench_support.h"
#include "figure/figure.h"
#include "runtime/machine.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Speed {
  char key;
  double target;
};

}  // namespace

int main() {
  bench::prepareFigure(1.5f, 0.0f, 2);
  const std::vector<Speed> speeds{{'M', 0.5}, {'F', 0.1}, {'S', 4.0}};
  constexpr int settleWraps = 3;
  constexpr int measuredWraps = 3;
  const auto warmUp = std::chrono::seconds(2);

  std::size_t speedIndex = 0;
  int wrapsAtSpeed = 0;
  double previousPhase = 0;
  Clock::time_point start = Clock::now(), measureStart{};
  bool warmedUp = false;
  std::vector<double> results;

  bench::drawUntilStopped('M', [&] {
    double phase = figure::state().verticalPhase;
    bool wrapped = phase < previousPhase;
    previousPhase = phase;
    if (!wrapped) return;
    Clock::time_point now = Clock::now();
    if (!warmedUp) {
      // Let the factor find its level from its start value first.
      if (now - start < warmUp) return;
      warmedUp = true;
      wrapsAtSpeed = 0;
    }
    ++wrapsAtSpeed;
    if (wrapsAtSpeed == settleWraps) measureStart = now;
    if (wrapsAtSpeed == settleWraps + measuredWraps) {
      results.push_back(std::chrono::duration<double>(now - measureStart).count() / measuredWraps);
      if (++speedIndex == speeds.size()) throw bench::StopDrawing{};
      runtime::keyboard().pushKey(runtime::KeyCode{static_cast<std::uint8_t>(speeds[speedIndex].key), 0});
      wrapsAtSpeed = 0;
    }
  });

  for (std::size_t i = 0; i < results.size(); ++i) {
    double error = (results[i] - speeds[i].target) / speeds[i].target * 100;
    std::printf("%c: wanted %.3f s, measured %.3f s per vertical cycle (%+.1f%%)\n", speeds[i].key,
                speeds[i].target, results[i], error);
  }
  return 0;
}
