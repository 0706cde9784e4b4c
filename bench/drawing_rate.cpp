// Segments per second of the drawing loop at U, headless, for a few
// figures: the median of several runs of each. Plain C++ without the
// benchmark library, so that the same program runs natively and in the
// WebAssembly build under node, and the two rates can be set side by side.
//
//   drawing_rate [runs [figure]]    (figure: 1-4, one of the table's; all by default)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_support.h"

namespace {

struct Figure {
  const char* name;
  float ratio, phase;
  std::int16_t period;
  // Counted by a front end sharing the thread, every so many segments: a
  // ratio this small wraps too rarely for drawSegments.
  bool counted = false;
};

// The drawing benchmark's two figures; one whose ratio has bits below what
// the phase keeps, so that every step takes the checked sum and its
// rounding twice; and one that wraps its phase, and reads the clock, at
// every segment.
constexpr Figure figures[] = {
    {"1.5 / 90 / 2", 1.5f, 90.0f, 2},
    {"3.7 / 0 / 10", 3.7f, 0.0f, 10},
    {"1E-7 / 90 / 1 (checked sums)", 1e-7f, 90.0f, 1, true},
    {"360 / 0 / 1 (a wrap a segment)", 360.0f, 0.0f, 1},
};

constexpr long segmentsPerRun = 1'000'000;

double segmentsPerSecond(const Figure& figure) {
  using Clock = std::chrono::steady_clock;
  bench::prepareFigure(figure.ratio, figure.phase, figure.period);
  const auto start = Clock::now();
  long drawn = 0;
  if (figure.counted) {
    drawn = bench::drawCountedByYields('U', segmentsPerRun);
  } else {
    drawn = bench::drawSegments('U', segmentsPerRun);
  }
  return static_cast<double>(drawn) / std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const int only = argc > 2 ? std::atoi(argv[2]) : 0;
  std::printf("%-34s %14s %14s %14s\n", "ratio / phase / period", "median seg/s", "lowest", "highest");
  int number = 0;
  for (const Figure& figure : figures) {
    if (++number != only && only != 0) continue;
    std::vector<double> rates;
    for (int i = 0; i < runs; ++i) rates.push_back(segmentsPerSecond(figure));
    std::sort(rates.begin(), rates.end());
    std::printf("%-34s %14.0f %14.0f %14.0f\n", figure.name, rates[rates.size() / 2], rates.front(), rates.back());
  }
  return 0;
}
