/*
 * Installs its callbacks through setters, so a repeated call only puts the same functions in place
 * again.
 */
#include "layers.h"

#include "console.h"
#include "graphics/display_adapter.h"
#include "graphics/screen.h"
#include "runtime/os_services.h"
#include "runtime/program_end.h"

namespace console {

void connectLayers() {
  runtime::setDisplayRestore([] {
    // A run that never used the screen leaves its mode alone.
    if (graphics::screenUsed()) graphics::restoreStartupMode();
  });
  runtime::os::setConsoleOutput([](std::uint8_t ch) { graphics::display().writeTeletype(ch); });
  runtime::os::setBeforeWait([] { graphics::display().publishPending(); });
  graphics::setConsoleReset(&resetConsole);
}

}  // namespace console
