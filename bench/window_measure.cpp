// Measures the window front end on a real display (Xvfb will do): the
// frames it presents per second while the figure is drawn at full speed,
// the program thread's segment rate with the window beside it against the
// same drawing headless, the time from start to the first frame, and the
// peak memory. Not a benchmark of the usual kind: it prints its figures.
//
//   window_measure [SECONDS]
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

#include "bench_support.h"
#include "platform/front_end_choice.h"
#include "platform/window/window_front_end.h"

namespace {

using Clock = std::chrono::steady_clock;

// Segments drawn per second at U for `seconds`. The colour changes every
// ten cycles, so the picture changes all the time: the window presents
// only when it does.
double drawAtFullSpeed(double seconds) {
  bench::prepareFigure(3.7f, 0.0f, 10);
  return bench::drawForSeconds('U', seconds);
}

}  // namespace

int main(int argc, char** argv) {
  const auto processStart = Clock::now();
  const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;

  double windowedRate = 0;
  Clock::time_point runEnd{};
  std::uint64_t frames = 0;
  std::optional<Clock::time_point> firstFrame;
  platform::FrontEndOptions windowOnly;
  windowOnly.choice = platform::FrontEndChoice::Window;
  int status =
      platform::runWithFrontEnd([&] { windowedRate = drawAtFullSpeed(seconds); }, windowOnly,
                                [&](platform::FrontEnd& frontEnd) {
                                  runEnd = Clock::now();
                                  if (auto* window = dynamic_cast<platform::window::WindowFrontEnd*>(&frontEnd)) {
                                    frames = window->framesPresented();
                                    firstFrame = window->firstFrameTime();
                                  }
                                });
  if (status != 0) return status;  // why is on standard error

  // Headless, before and after the window is gone, on the same thread kind.
  double headless = 0;
  for (int i = 0; i < 2; ++i) {
    std::thread alone([&] { headless += drawAtFullSpeed(seconds) / 2; });
    alone.join();
  }

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  double startup = firstFrame ? std::chrono::duration<double, std::milli>(*firstFrame - processStart).count() : -1;
  double shown = firstFrame ? std::chrono::duration<double>(runEnd - *firstFrame).count() : 0;
  std::printf("start-up to the first frame: %.1f ms\n", startup);
  std::printf("frames presented while drawing at U: %.1f per second (%llu in %.2f s)\n",
              shown > 0 ? static_cast<double>(frames) / shown : 0.0, static_cast<unsigned long long>(frames), shown);
  std::printf("segments per second at U: %.0f with the window, %.0f headless (%.1f%%)\n", windowedRate, headless,
              headless > 0 ? 100.0 * windowedRate / headless : 0.0);
  std::printf("peak memory (resident): %ld KiB\n", usage.ru_maxrss);
  return 0;
}
