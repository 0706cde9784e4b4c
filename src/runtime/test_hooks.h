// For tests, benchmarks and fuzzers, which run the program many times in one
// process and play the world outside it; the program never calls these.
#pragma once

#include <functional>
#include <string>

#include "clock.h"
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
// The redirected standard input reads from this text instead of fd 0.
void setStandardInputTextForTest(std::string text);

// A settable clock; an empty function restores the system clock.
void setClock(std::function<TimeOfDay()> clock);

// Forget the state of the services (streams, break flag, clock, end
// request, exit message, test input).
void resetForTest();

}  // namespace os

// Everything of the runtime back to the start of a run: the services above,
// the type-ahead buffer, the end-of-run state and the floating-point
// environment.
void resetRunForTest();

}  // namespace runtime
