// The world outside the program that it reads the time from, sleeps in and
// reads a redirected standard input from. The program runs in the system's;
// a front end that plays the world itself (the headless one) puts in its
// own.
#pragma once

#include <cstdint>
#include <optional>

#include "numbers.h"

namespace runtime {

class Environment {
 public:
  virtual ~Environment() = default;
  virtual TimeOfDay timeOfDay() = 0;
  // Nanoseconds on a monotonic clock.
  virtual std::int64_t steadyNanoseconds() = 0;
  // Sleeps until steadyNanoseconds() reaches `until`, or less when woken.
  virtual void sleepTo(std::int64_t until) = 0;
  // The next byte of a redirected standard input, -1 at its end. The poll
  // never waits (nullopt: none yet); the read waits once (nullopt: woken
  // without a byte, to be asked again).
  virtual std::optional<int> pollInputByte() = 0;
  virtual std::optional<int> readInputByte() = 0;
  // Waits until a byte (or the end) is there; false when woken without one.
  virtual bool waitForInput() = 0;
  // Whether standard input and output are the console, not a file or a
  // pipe (read by os::detectStandardStreams).
  virtual bool inputIsConsole() = 0;
  virtual bool outputIsConsole() = 0;
};

Environment& systemEnvironment();
// The clocks, the sleep and the standard streams from now on come from
// `environment`, which outlives its use; null puts the system's back.
void setEnvironment(Environment* environment);

namespace detail {
extern Environment* environment;  // never null
}  // namespace detail
// The environment in use.
inline Environment& environment() { return *detail::environment; }

}  // namespace runtime
