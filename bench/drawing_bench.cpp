// The drawing loop as the program runs it (speed U, no front end, stopped at
// the first phase wrap after 200000 segments) against a bare reference: the
// same sine table and mapping with a textbook line walk into a plain byte
// array, no key poll and no delay.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "bench_support.h"
#include "figure/figure.h"

namespace {

constexpr long segmentsPerRun = 200000;

void drawingLoop(benchmark::State& state, float ratio, float phase, std::int16_t period) {
  bench::prepareFigure(ratio, phase, period);
  long segments = 0;
  for (auto _ : state) segments += bench::drawSegments('U', segmentsPerRun);
  state.SetItemsProcessed(segments);
  state.counters["segments_per_second"] = benchmark::Counter(static_cast<double>(segments), benchmark::Counter::kIsRate);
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
    if (doubled >= dy) { error += dy; x0 += sx; }
    if (doubled <= dx) { error += dx; y0 += sy; }
  }
}

void reference(benchmark::State& state, float ratio, float phase, std::int16_t period) {
  bench::prepareFigure(ratio, phase, period);
  const auto table = figure::state().sineTable;
  auto mapX = [](float x) { return static_cast<int>(std::lrint((static_cast<double>(x) + 1.0) * 159.5)); };
  auto mapY = [](float y) { return static_cast<int>(std::lrint((1.0 - static_cast<double>(y)) * 82.5)); };
  for (auto _ : state) {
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
  state.SetItemsProcessed(state.iterations() * segmentsPerRun);
  state.counters["segments_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations() * segmentsPerRun), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK_CAPTURE(drawingLoop, ratio_1_5_phase_90_period_2, 1.5f, 90.0f, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(reference, ratio_1_5_phase_90_period_2, 1.5f, 90.0f, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(drawingLoop, ratio_3_7_phase_0_period_10, 3.7f, 0.0f, 10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(reference, ratio_3_7_phase_0_period_10, 3.7f, 0.0f, 10)->Unit(benchmark::kMillisecond);
