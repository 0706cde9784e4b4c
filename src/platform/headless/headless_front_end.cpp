#include "platform/headless/headless_front_end.h"

#include <utility>

#include "runtime/keyboard.h"
#include "runtime/os_services.h"

namespace platform::headless {

namespace {
HeadlessFrontEnd* attached = nullptr;
}  // namespace

HeadlessFrontEnd::HeadlessFrontEnd(runtime::Environment& world, std::function<void()> idle) : world_(world) {
  attached = this;
  runtime::setEnvironment(&world_);
  setIdle(std::move(idle));
}

HeadlessFrontEnd::~HeadlessFrontEnd() {
  if (attached == this) {
    runtime::os::setSharedThreadYield(nullptr);
    attached = nullptr;
  }
  if (&runtime::environment() == &world_) runtime::setEnvironment(nullptr);
}

void HeadlessFrontEnd::setIdle(std::function<void()> idle) {
  idle_ = std::move(idle);
  // Every empty key test takes its turn: a script's steps fall where the
  // program looks.
  runtime::os::setSharedThreadYield(idle_ ? &HeadlessFrontEnd::lend : nullptr, 1);
}

// The waits for a key look again at once, at their next empty test.
void HeadlessFrontEnd::lend(std::int64_t until) {
  if (until == runtime::os::yieldIfDue) {
    attached->idle_();
  } else if (until != runtime::os::untilKeyArrives) {
    runtime::keyboard().sleepUntilKeyOr(until);
  }
}

int HeadlessFrontEnd::run(const std::function<void()>& program) {
  runtime::os::detectStandardStreams();
  return runtime::runProgram(program);
}

}  // namespace platform::headless
