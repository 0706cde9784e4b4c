// Runs the real drawing loop headless on the in-memory model.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "figure/figure.h"
#include "platform/headless/headless_front_end.h"
#include "runtime/environment.h"
#include "runtime/keyboard.h"

namespace bench {

// Every static state back to the start of a run.
void resetMachine();

// Settings as the dialogue would leave them, sine table built.
void prepareFigure(float ratio, float phase, std::int16_t period);

struct StopDrawing {};

// Draws with the given first key (e.g. 'U') and calls onSegment after each
// segment's key poll; onSegment throws StopDrawing to end the run. The
// callable takes the headless front end's turn at every empty key test, so
// every segment takes the drawing's slower way, through the key poll's
// call: for timing what happens at a phase wrap, not for drawing rates.
template <typename OnSegment>
void drawUntilStopped(char firstKey, OnSegment onSegment) {
  runtime::keyboard().pushKey(runtime::KeyCode{static_cast<std::uint8_t>(firstKey), 0});
  platform::headless::HeadlessFrontEnd frontEnd(runtime::systemEnvironment(), std::move(onSegment));
  try {
    figure::drawFigures();
  } catch (const StopDrawing&) {
  }
}

// Draws at least `segments` segments as drawUntilStopped does and returns
// how many were drawn. The drawing stops at the first phase wrap after
// them, from the clock that the wraps read (the system clock all the same),
// and the count is worked out there from the drawing's own position: the
// segments in between run exactly as in the program, with no front end at the key poll.
// Needs a phase wrap in every round of the 18 colours: a frequency ratio
// above 1 / (18 x colour-cycle period).
long drawSegments(char firstKey, long segments);

// Segments per second over about `seconds`, worked out at the phase wraps
// as drawSegments does (with its need for a wrap in every round of the
// colours), from the first wrap on.
double drawForSeconds(char firstKey, double seconds);

// Draws at least `segments` segments and returns how many, counted by a
// front end that shares the program's thread: every so many empty key tests
// lend it the thread (runtime::os::emptyTestsPerYield), and the drawing in
// between runs as in that program. For figures that seldom wrap.
long drawCountedByYields(char firstKey, long segments);

}  // namespace bench
