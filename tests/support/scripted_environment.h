// The world outside the program as a test, a benchmark or a fuzzer plays
// it: a time of day it sets, a monotonic clock and a sleep it moves, the
// bytes of a redirected standard input, whether the standard streams are
// the console. What it leaves unscripted is the system's, apart from the
// streams, which are the console unless set: a test's run must not depend on
// how the test program was started.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "runtime/environment.h"

namespace testing_support {

class ScriptedEnvironment final : public runtime::Environment {
 public:
  ScriptedEnvironment() = default;
  ScriptedEnvironment(const ScriptedEnvironment&) = delete;
  ScriptedEnvironment& operator=(const ScriptedEnvironment&) = delete;
  // Puts the system's back if this one is still in use.
  ~ScriptedEnvironment() override;

  // From now on the program's environment, without a front end (the
  // headless front end puts in its own).
  void install();

  // An empty function gives the system's clock back.
  void setClock(std::function<runtime::TimeOfDay()> clock) { clock_ = std::move(clock); }
  // `now` replaces the monotonic clock and `sleepTo(t)` the sleep to time t,
  // which must move `now` on to at least t; empty functions give back the
  // system's.
  void setSteadyClock(std::function<std::int64_t()> now, std::function<void(std::int64_t)> sleepTo) {
    now_ = std::move(now);
    sleepTo_ = std::move(sleepTo);
  }
  // A redirected standard input reads this text, then its end.
  void setInputText(std::string text) {
    input_ = std::move(text);
    inputPosition_ = 0;
  }

  // What os::detectStandardStreams finds next.
  void setStandardStreams(bool inputIsConsole, bool outputIsConsole) {
    streams_ = Streams{inputIsConsole, outputIsConsole};
  }
  void useSystemStreams() { streams_.reset(); }

  runtime::TimeOfDay timeOfDay() override;
  std::int64_t steadyNanoseconds() override;
  void sleepTo(std::int64_t until) override;
  std::optional<int> pollInputByte() override;
  std::optional<int> readInputByte() override;
  bool waitForInput() override;
  bool inputIsConsole() override;
  bool outputIsConsole() override;

 private:
  struct Streams {
    bool input = true, output = true;
  };
  std::function<runtime::TimeOfDay()> clock_;
  std::function<std::int64_t()> now_;
  std::function<void(std::int64_t)> sleepTo_;
  std::optional<std::string> input_;
  std::size_t inputPosition_ = 0;
  std::optional<Streams> streams_ = Streams{};
};

}  // namespace testing_support
