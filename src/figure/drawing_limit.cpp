// Drawings that end by themselves, and the figures of a screen saver.
#include "figure/drawing_limit.h"

#include <algorithm>
#include <array>

#include "figure/figure.h"
#include "graphics/display_adapter.h"
#include "graphics/screen.h"
#include "runtime/delay.h"
#include "runtime/program_end.h"

namespace figure {

namespace {

// Unwinds the endless drawing to drawFigureUntil.
struct LimitReached {};

// Ratios p/q with q a power of two up to 8: each closes after q cycles at
// most, exactly (its phase steps are exact in binary), so that the figure
// keeps its shape however long and fast it is drawn; up to 4, so that the
// figures stay open enough to see.
constexpr std::array<int, 4> denominators{1, 2, 4, 8};
constexpr int largestRatio = 4;
constexpr std::int16_t largestPeriod = 200;

}  // namespace

void stopDrawingWhenDue(FigureState& st, bool cycleEnded) {
  if (cycleEnded && st.cyclesLeft > 0 && --st.cyclesLeft == 0) throw LimitReached{};
  if (st.stopAt > 0 && runtime::os::steadyNanoseconds() >= st.stopAt) throw LimitReached{};
}

std::int64_t limitedWakeTime(FigureState& st, std::int64_t deadline) {
  stopDrawingWhenDue(st, false);
  // A long wait (a slow speed at a high ratio) ends with the drawing.
  return st.stopAt > 0 && st.stopAt < deadline ? st.stopAt : deadline;
}

bool drawFigureUntil(const DrawingLimit& limit) {
  FigureState& st = figureState();
  const PresetAnswers presets = st.presets;
  // Nothing of the last figure carries over into this one.
  st = FigureState{};
  st.presets = presets;
  // A mode change clears the picture; the same mode set again would not.
  if (graphics::display().biosMode() == graphics::biosGraphics256) {
    runtime::markCallSite();
    graphics::setScreenMode(graphics::ScreenMode::Text);
  }
  if (!presetAnswersStartAtOnce()) return false;
  st.cyclesLeft = limit.onePeriod ? std::max<std::int32_t>(st.settings.colorCyclePeriod, 1) : limit.cycles;
  st.stopAt = limit.untilNanoseconds;
  st.limited = limit.active();
  try {
    drawFigures();
  } catch (const LimitReached&) {
    st.limited = false;
  }
  return true;
}

char speedKeyInForce() {
  const runtime::Single seconds = figureState().targetCycleSeconds;
  if (seconds == 0.1f) return 'F';
  if (seconds == 0.5f) return 'M';
  if (seconds == 4.0f) return 'S';
  return 'U';
}

PresetAnswers randomFigure(std::mt19937& random, const PresetAnswers& base) {
  PresetAnswers figure = base;
  figure.automaticPeriod = false;
  // The generator's own numbers, reduced by hand: the library's
  // distributions may differ between builds, and a seed must not.
  auto below = [&random](std::uint32_t count) { return static_cast<std::uint32_t>(random() % count); };
  for (;;) {
    const int denominator = denominators[below(denominators.size())];
    const int numerator = 1 + static_cast<int>(below(static_cast<std::uint32_t>(largestRatio * denominator)));
    const runtime::Single ratio = static_cast<runtime::Single>(numerator) / static_cast<runtime::Single>(denominator);
    // The automatic period's rule decides, on the ratio as the program
    // holds it.
    const std::int16_t period = closingCycles(ratio, largestPeriod);
    if (period < 1) continue;
    figure.frequencyRatio = ratio;
    figure.initialPhase = static_cast<runtime::Single>(below(360));
    figure.colorCyclePeriod = period;
    return figure;
  }
}

}  // namespace figure
