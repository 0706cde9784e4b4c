// For tests, benchmarks and fuzzers, which run the program many times in one
// process and play the world outside it; the program never calls these.
#pragma once

#include <functional>
#include <string>

#include "clock.h"
#include "environment.h"
#include "keyboard.h"

namespace runtime {

// Called on the program thread whenever it finds the type-ahead buffer
// empty, before it would wait. It may push keys, move a clock or throw, but
// not replace itself. While a handler is set the key waits ask it again
// instead of sleeping. It takes the place of a shared thread's yield
// (os::setSharedThreadYield), with every empty test lending the thread.
void setKeyboardIdleHandler(std::function<void()> handler);

// Forget every key and the idle handler.
void resetKeyboard();

namespace os {

void setStandardStreamsForTest(bool inputIsConsole, bool outputIsConsole);

// Forget the state of the services (streams, break flag, end request, exit
// message) and put the system's environment back.
void resetForTest();

}  // namespace os

// The clocks, the sleep and the bytes of a redirected standard input from
// now on come from `environment`, which outlives its use; null puts the
// system's back.
void setEnvironment(Environment* environment);

// Everything of the runtime back to the start of a run: the services above,
// the type-ahead buffer, the end-of-run state and the floating-point
// environment.
void resetRunForTest();

}  // namespace runtime
