// For tests, benchmarks and fuzzers, which run the program many times in one
// process: a library of its own (graphics_test_hooks), which the program
// does not link.
#pragma once

#include "graphics/screen.h"

namespace graphics {

// The mode the program believes in force (the display may lag behind it):
// the screen's own (screen.cpp), seen only by this library's users.
ScreenMode currentScreenMode();
const ModeDescriptor& currentModeDescriptor();

// Forget the run: the start-up mode adopted anew.
void resetScreenForTest();

}  // namespace graphics
