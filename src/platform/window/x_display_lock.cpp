/*
 * Wraps the LockDisplay macro in a function that returns without unlocking.
 */
#include "x_display_lock.h"

#include <X11/Xlibint.h>

namespace platform::window {

void relockDisplay(Display* display) { LockDisplay(display); }

}  // namespace platform::window
