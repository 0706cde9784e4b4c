// For tests, benchmarks and fuzzers, which run the program many times in one
// process: a library of its own (runtime_test_hooks), which the program
// does not link.
#pragma once

namespace runtime {

namespace os {

// Forget the state of the services (standard streams back to the console,
// break flag, end request, exit message) and put the system's environment
// back.
void resetForTest();

}  // namespace os

// Everything of the runtime back to the start of a run: the services above,
// the type-ahead buffer, the end-of-run state and the floating-point
// environment.
void resetRunForTest();

}  // namespace runtime
