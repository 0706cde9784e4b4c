// Xlib's own lock of a display, for the one place that needs it: Xlib's
// internal header defines macros (min, max) that the rest of the window's
// code must not see.
#pragma once

#include <X11/Xlib.h>

namespace platform::window {

// Takes the display's lock as an Xlib call does on entry.
void relockDisplay(Display* display);

}  // namespace platform::window
