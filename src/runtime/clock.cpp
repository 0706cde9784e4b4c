#include "clock.h"

#include <time.h>

#include <ctime>

#include "environment.h"

namespace runtime::os {

TimeOfDay timeOfDay() { return environment().timeOfDay(); }

TimeOfDay systemTimeOfDay() {
  // The coarse clock moves on at every system timer tick, which is finer
  // than the hundredths shown, and costs a third of the fine one: the
  // drawing reads the clock twice per vertical cycle.
  timespec now{};
  // A system without it (WebAssembly's) has the fine one; asking again
  // each time would double the cost.
  thread_local bool coarse = true;
  if (!coarse || clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0) {
    coarse = false;
    clock_gettime(CLOCK_REALTIME, &now);
  }
  // The local time is worked out once per second, for the same reason.
  thread_local bool converted = false;
  thread_local std::time_t convertedSecond = 0;
  thread_local std::tm local{};
  if (!converted || now.tv_sec != convertedSecond) {
    localtime_r(&now.tv_sec, &local);
    converted = true;
    convertedSecond = now.tv_sec;
  }
  int hundredths = static_cast<int>(now.tv_nsec / 10'000'000);
  return TimeOfDay{local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec, hundredths};
}
}  // namespace runtime::os
