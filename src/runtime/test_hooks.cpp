// The test hooks of the keyboard, in a file of their own: the program never
// links them.
#include "test_hooks.h"

#include <utility>

#include "os_services.h"

namespace runtime {

namespace {

std::function<void()> idleHandler;

// The handler takes the thread at every empty key test, as a front end
// that shares it would; the waits look again at once, and the sleeps sleep.
void lendToIdleHandler(std::int64_t until) {
  if (until == os::yieldIfDue) {
    idleHandler();
  } else if (until != os::untilKeyArrives) {
    keyboard().sleepUntilKeyOr(until);
  }
}

}  // namespace

void setKeyboardIdleHandler(std::function<void()> handler) {
  idleHandler = std::move(handler);
  os::setSharedThreadYield(idleHandler ? &lendToIdleHandler : nullptr, 1);
}

void resetKeyboard() {
  keyboard().flush();
  keyboard().setReading(false);
  setKeyboardIdleHandler(nullptr);
}

}  // namespace runtime
