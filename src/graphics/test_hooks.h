// For tests, benchmarks and fuzzers, which run the program many times in one
// process; the program never calls these.
#pragma once

#include "graphics/screen.h"

namespace graphics {

// The mode the program believes in force (the display may lag behind it).
ScreenMode currentScreenMode();
const ModeDescriptor& currentModeDescriptor();

// Forget the run: the start-up mode adopted anew.
void resetScreenForTest();

}  // namespace graphics
