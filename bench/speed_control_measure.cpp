// Runs the drawing headless with the real clock and prints the seconds that
// a vertical cycle takes at the speeds M, F and S (ratio 1.5, or the first
// argument), measured with a steady clock between phase wraps, three wraps
// after each speed change, and the program thread's CPU time meanwhile.
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_support.h"
#include "figure/figure.h"
#include "runtime/keyboard.h"

namespace {

using Clock = std::chrono::steady_clock;

double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Speed {
  char key;
  double target;
};

}  // namespace

int main(int argc, char** argv) {
  float ratio = 1.5f;
  if (argc > 1) {
    char* end = nullptr;
    ratio = std::strtof(argv[1], &end);
    // The vertical phase never wraps at ratio 0: nothing would be measured.
    if (argc > 2 || end == argv[1] || *end != '\0' || !(ratio > 0.0f && ratio <= 360.0f)) {
      std::fprintf(stderr, "usage: %s [ratio, above 0 and at most 360]\n", argv[0]);
      return 2;
    }
  }
  bench::prepareFigure(ratio, 0.0f, 2);
  const std::vector<Speed> speeds{{'M', 0.5}, {'F', 0.1}, {'S', 4.0}};
  constexpr int settleWraps = 3;
  constexpr int measuredWraps = 3;
  const auto warmUp = std::chrono::seconds(2);

  std::size_t speedIndex = 0;
  int wrapsAtSpeed = 0;
  double previousPhase = 0;
  Clock::time_point start = Clock::now(), measureStart{};
  bool warmedUp = false;
  std::vector<double> results, cpuShares;
  double cpuStart = 0;

  bench::drawUntilStopped('M', [&] {
    double phase = figure::figureState().verticalPhase;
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
    if (wrapsAtSpeed == settleWraps) {
      measureStart = now;
      cpuStart = threadCpuSeconds();
    }
    if (wrapsAtSpeed == settleWraps + measuredWraps) {
      const double wall = std::chrono::duration<double>(now - measureStart).count();
      results.push_back(wall / measuredWraps);
      cpuShares.push_back((threadCpuSeconds() - cpuStart) / wall);
      if (++speedIndex == speeds.size()) throw bench::StopDrawing{};
      runtime::keyboard().pushKey(runtime::KeyCode{static_cast<std::uint8_t>(speeds[speedIndex].key), 0});
      wrapsAtSpeed = 0;
    }
  });

  for (std::size_t i = 0; i < results.size(); ++i) {
    double error = (results[i] - speeds[i].target) / speeds[i].target * 100;
    std::printf("%c: wanted %.3f s, measured %.3f s per vertical cycle (%+.1f%%), program thread %.2f%% of a core\n",
                speeds[i].key, speeds[i].target, results[i], error, cpuShares[i] * 100);
  }
  return 0;
}
