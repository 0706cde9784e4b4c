#include "test_hooks.h"

#include <unistd.h>

#include <cstdint>

#include "environment.h"
#include "keyboard.h"
#include "numbers.h"
#include "os_services.h"
#include "program_end.h"

namespace runtime {

void os::resetForTest() {
  detail::inputIsConsole = true;
  detail::outputIsConsole = true;
  setBreakChecking(true);
  setEnvironment(nullptr);
  detail::endRequested.store(false);
  // A request left readable would wake every later wait for input at once.
  if (int event = detail::endEvent(); event >= 0) {
    std::uint64_t drained = 0;
    (void)!read(event, &drained, sizeof drained);
  }
  setExitMessage({});
}

void resetRunForTest() {
  os::resetForTest();
  keyboard().flush();
  keyboard().setReading(false);
  resetProgramEnd();
  setFloatingPointEnvironment();
}

}  // namespace runtime
