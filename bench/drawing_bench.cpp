// The drawing loop as the program runs it (speed U, no front end, stopped at
// the first phase wrap after 200000 segments) against a bare reference: the
// same sine table and mapping with a textbook line walk into a plain byte
// array, no key poll and no delay. Each alone, and the two in turn.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bench_support.h"
#include "figure/figure.h"

namespace {

constexpr long segmentsPerRun = 200000;

void drawingLoop(benchmark::State& state, float ratio, float phase, std::int16_t period) {
  bench::prepareFigure(ratio, phase, period);
  long segments = 0;
  for (auto _ : state) segments += bench::drawSegments('U', segmentsPerRun);
  state.SetItemsProcessed(segments);
  state.counters["segments_per_second"] =
      benchmark::Counter(static_cast<double>(segments), benchmark::Counter::kIsRate);
}

std::array<std::uint8_t, 320 * 200> referencePicture;

void textbookLine(int x0, int y0, int x1, int y1, std::uint8_t color) {
  int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    referencePicture[y0 * 320 + x0] = color;
    if (x0 == x1 && y0 == y1) break;
    int doubled = 2 * error;
    // clang-format off
    if (doubled >= dy) { error += dy; x0 += sx; }
    if (doubled <= dx) { error += dx; y0 += sy; }
    // clang-format on
  }
}

// One run of the reference: segmentsPerRun segments from the start, on a
// copy of the table of its own, as it always had.
void referenceRun(const std::array<float, 361> table, float ratio, float phase, std::int16_t period) {
  auto mapX = [](float x) { return static_cast<int>(std::lrint((static_cast<double>(x) + 1.0) * 159.5)); };
  auto mapY = [](float y) { return static_cast<int>(std::lrint((1.0 - static_cast<double>(y)) * 82.5)); };
  double verticalPhase = phase;
  int lastX = mapX(0), lastY = mapY(table[std::lrint(verticalPhase)]);
  long segments = 0;
  while (segments < segmentsPerRun) {
    for (int color = 16; color <= 33 && segments < segmentsPerRun; ++color)
      for (int cycle = 1; cycle <= period && segments < segmentsPerRun; ++cycle)
        for (int degree = 1; degree <= 360 && segments < segmentsPerRun; ++degree, ++segments) {
          verticalPhase += ratio;
          if (verticalPhase > 360.0) verticalPhase -= 360.0;
          int x = mapX(table[degree]), y = mapY(table[std::lrint(verticalPhase)]);
          textbookLine(lastX, lastY, x, y, static_cast<std::uint8_t>(color));
          lastX = x;
          lastY = y;
        }
  }
  benchmark::DoNotOptimize(referencePicture.data());
  benchmark::ClobberMemory();
}

void reference(benchmark::State& state, float ratio, float phase, std::int16_t period) {
  bench::prepareFigure(ratio, phase, period);
  const auto table = figure::figureState().sineTable;
  for (auto _ : state) referenceRun(table, ratio, phase, period);
  state.SetItemsProcessed(state.iterations() * segmentsPerRun);
  state.counters["segments_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations() * segmentsPerRun), benchmark::Counter::kIsRate);
}

// The two one after the other in every iteration, and the median of their
// rates' ratio: on a shared machine the speed of a core can change from one
// second to the next, which the two benchmarks above, run one after the
// other, each see alone.
void loopAgainstReference(benchmark::State& state, float ratio, float phase, std::int16_t period) {
  using Clock = std::chrono::steady_clock;
  bench::prepareFigure(ratio, phase, period);
  const auto table = figure::figureState().sineTable;
  std::vector<double> ratios;
  for (auto _ : state) {
    const auto start = Clock::now();
    const long drawn = bench::drawSegments('U', segmentsPerRun);
    const auto between = Clock::now();
    referenceRun(table, ratio, phase, period);
    const auto end = Clock::now();
    const double loopRate = static_cast<double>(drawn) / std::chrono::duration<double>(between - start).count();
    const double referenceRate = segmentsPerRun / std::chrono::duration<double>(end - between).count();
    ratios.push_back(loopRate / referenceRate);
  }
  std::sort(ratios.begin(), ratios.end());
  state.counters["loop_per_reference"] = ratios[ratios.size() / 2];
}

}  // namespace

BENCHMARK_CAPTURE(drawingLoop, ratio_1_5_phase_90_period_2, 1.5f, 90.0f, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(reference, ratio_1_5_phase_90_period_2, 1.5f, 90.0f, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(drawingLoop, ratio_3_7_phase_0_period_10, 3.7f, 0.0f, 10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(reference, ratio_3_7_phase_0_period_10, 3.7f, 0.0f, 10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(loopAgainstReference, ratio_1_5_phase_90_period_2, 1.5f, 90.0f, 2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(101);
BENCHMARK_CAPTURE(loopAgainstReference, ratio_3_7_phase_0_period_10, 3.7f, 0.0f, 10)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(101);
