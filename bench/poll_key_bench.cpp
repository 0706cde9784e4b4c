// pollKey runs after every segment of the drawing: with nothing waiting it
// must cost far less than a microsecond.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "console/line_input.h"
#include "runtime/keyboard.h"

namespace {

void pollKeyNothingWaiting(benchmark::State& state) {
  bench::resetMachine();
  for (auto _ : state) {
    std::string key = console::pollKey();
    benchmark::DoNotOptimize(key);
  }
}
BENCHMARK(pollKeyNothingWaiting);

void pollKeyOneWaiting(benchmark::State& state) {
  bench::resetMachine();
  for (auto _ : state) {
    runtime::keyboard().pushKey(runtime::KeyCode{'u', 0x16});
    std::string key = console::pollKey();
    benchmark::DoNotOptimize(key);
  }
}
BENCHMARK(pollKeyOneWaiting);

}  // namespace
