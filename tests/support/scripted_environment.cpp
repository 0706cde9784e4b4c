#include "scripted_environment.h"

namespace testing_support {

ScriptedEnvironment::~ScriptedEnvironment() {
  if (&runtime::environment() == this) runtime::setEnvironment(nullptr);
}

void ScriptedEnvironment::install() { runtime::setEnvironment(this); }

runtime::TimeOfDay ScriptedEnvironment::timeOfDay() {
  return clock_ ? clock_() : runtime::systemEnvironment().timeOfDay();
}

std::int64_t ScriptedEnvironment::steadyNanoseconds() {
  return now_ ? now_() : runtime::systemEnvironment().steadyNanoseconds();
}

void ScriptedEnvironment::sleepTo(std::int64_t until) {
  if (sleepTo_)
    sleepTo_(until);
  else
    runtime::systemEnvironment().sleepTo(until);
}

std::optional<int> ScriptedEnvironment::pollInputByte() {
  if (!input_) return runtime::systemEnvironment().pollInputByte();
  if (inputPosition_ >= input_->size()) return -1;
  return static_cast<unsigned char>((*input_)[inputPosition_++]);
}

// The text is all there at once: nothing to wait for.
std::optional<int> ScriptedEnvironment::readInputByte() {
  if (!input_) return runtime::systemEnvironment().readInputByte();
  return pollInputByte();
}

bool ScriptedEnvironment::waitForInput() { return input_ || runtime::systemEnvironment().waitForInput(); }

bool ScriptedEnvironment::inputIsConsole() {
  return streams_ ? streams_->input : runtime::systemEnvironment().inputIsConsole();
}

bool ScriptedEnvironment::outputIsConsole() {
  return streams_ ? streams_->output : runtime::systemEnvironment().outputIsConsole();
}

}  // namespace testing_support
