// The calls that go up the layers: the runtime's clean-up gives the display
// back, its console output and its waits reach the display, and a mode
// change resets the console. The lower layers hold these as plain function
// pointers; this connects them, once, before the program's first step.
#pragma once

namespace console {

// Idempotent: tests, benchmarks and fuzzers call it before every run.
void connectLayers();

}  // namespace console
