// Runs the real drawing loop headless on the in-memory model.
#pragma once

#include <cstdint>
#include <utility>

#include "figure/figure.h"
#include "runtime/keyboard.h"
#include "runtime/test_hooks.h"

namespace bench {

// Every static state back to the start of a run.
void resetMachine();

// Settings as the dialogue would leave them, sine table built.
void prepareFigure(float ratio, float phase, std::int16_t period);

struct StopDrawing {};

// Draws with the given first key (e.g. 'U') and calls onSegment after each
// segment's key poll; onSegment throws StopDrawing to end the run. The
// callable goes straight into the keyboard's idle handler, so the harness
// adds one indirect call per segment.
template <typename OnSegment>
void drawUntilStopped(char firstKey, OnSegment onSegment) {
  runtime::keyboard().pushKey(runtime::KeyCode{static_cast<std::uint8_t>(firstKey), 0});
  runtime::setKeyboardIdleHandler(std::move(onSegment));
  try {
    figure::drawFigures();
  } catch (const StopDrawing&) {
  }
  runtime::setKeyboardIdleHandler(nullptr);
}

// Draws at least `segments` segments as drawUntilStopped does and returns
// how many were drawn. The drawing stops at the first phase wrap after
// them, from the clock that the wraps read (the system clock all the same),
// and the count is worked out there from the drawing's own position: the
// segments in between run exactly as in the program, with no idle handler.
// Needs a phase wrap in every round of the 18 colours: a frequency ratio
// above 1 / (18 x colour-cycle period).
long drawSegments(char firstKey, long segments);

}  // namespace bench
