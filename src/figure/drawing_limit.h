// Drawings that end by themselves: a picture written after so many cycles,
// a screen saver's figure that gives way to the next one after a while.
#pragma once

#include <cstdint>
#include <random>

#include "figure/presets.h"
#include "runtime/numbers.h"

namespace figure {

struct DrawingLimit {
  // Horizontal cycles to draw; 0 with onePeriod false: no limit.
  std::int32_t cycles = 0;
  bool onePeriod = false;  // as many cycles as one colour takes
  // A moment on the steady clock (runtime::os::steadyNanoseconds); 0: none.
  std::int64_t untilNanoseconds = 0;
  bool active() const { return cycles > 0 || onePeriod || untilNanoseconds > 0; }
};

// Draws the figure of the preset answers, which must all be given, from a
// fresh start (a screen already in the graphics mode is cleared) until the
// limit is reached, and returns with the picture in the display model.
// False, with nothing drawn, when the period was to be found and the search
// gave up. The end of the run (E, an end request) ends it as ever.
bool drawFigureUntil(const DrawingLimit& limit);

// The cycles after which a figure of this ratio closes on itself, counted
// as the automatic period's search counts them, up to `limit`; 0 when it
// does not close within them.
std::int16_t closingCycles(runtime::Single ratio, std::int16_t limit);
// The search's own limit: it asks for the period at 100.
inline constexpr std::int16_t searchCycles = 99;

// The hot key of the speed the last drawing ended at (U, F, M or S): a
// sequence of figures keeps the speed that its watcher chose.
char speedKeyInForce();

// A figure for a screen saver's sequence: ratio, phase and a period that
// closes the figure within 1..200 cycles; the speed, the status rows and
// the rest are those of `base`. The same generator state gives the same
// figure.
PresetAnswers randomFigure(std::mt19937& random, const PresetAnswers& base);

}  // namespace figure
