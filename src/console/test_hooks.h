// For tests, benchmarks and fuzzers, which run the program many times in one
// process; the program never calls these.
#pragma once

namespace console {

// Forgets what the keyboard layer remembers between calls (an LF still to
// be skipped after a redirected line ended at CR).
void resetLineInputForTest();

}  // namespace console
