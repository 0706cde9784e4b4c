// The page's clocks stand still while nobody sees the page: the program is
// held in its wait then (page.js), and its speed control must not take the
// time it was held for a slow machine. The page tells how long it held it.
#include <emscripten.h>
#include <emscripten/html5.h>
#include <time.h>

#include <cerrno>
#include <cmath>

namespace {
double heldMs = 0;
}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void web_clocks_held(double ms) {
  if (ms > 0) heldMs += ms;
}

int clock_gettime(clockid_t clock, timespec* now) {
  double ms;
  if (clock == CLOCK_REALTIME) {
    ms = emscripten_date_now();
  } else if (clock == CLOCK_MONOTONIC || clock == CLOCK_PROCESS_CPUTIME_ID || clock == CLOCK_THREAD_CPUTIME_ID) {
    ms = emscripten_get_now();
  } else {
    errno = EINVAL;
    return -1;
  }
  ms -= heldMs;
  const double seconds = std::floor(ms / 1000);
  now->tv_sec = static_cast<time_t>(seconds);
  now->tv_nsec = static_cast<long>((ms - seconds * 1000) * 1e6);
  if (now->tv_nsec >= 1'000'000'000L) now->tv_nsec = 999'999'999L;
  return 0;
}

}  // extern "C"
