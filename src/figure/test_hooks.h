// For tests, benchmarks and fuzzers, which run the program many times in one
// process; the program never calls these.
#pragma once

namespace figure {

// Forget the run: every variable of the figure program back to zero, the
// preset answers included.
void resetFigureState();

}  // namespace figure
