// For tests, benchmarks and fuzzers, which run the program many times in one
// process; the program never calls these.
#pragma once

namespace graphics {

// Forget the run: the start-up mode adopted anew.
void resetScreenForTest();

}  // namespace graphics
