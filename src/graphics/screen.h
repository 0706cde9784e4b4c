// Display modes and their life cycle, the viewport, the world window, and
// points and lines in the 320x200 frame buffer.
#pragma once

#include <cstdint>

#include "runtime/numbers.h"

namespace graphics {

enum class ScreenMode : std::uint8_t { Text = 0, Graphics256 = 13 };

struct ModeDescriptor {
  ScreenMode mode;
  std::uint8_t biosMode;
  std::uint8_t columns, rows;
  bool colour;
};

struct GraphicsState {
  std::int16_t clipLeft = 0, clipTop = 0, clipRight = 319, clipBottom = 199;
  // clipRight - clipLeft and clipBottom - clipTop, kept with them: the test
  // of a line's end then loads them instead of working them out.
  std::uint32_t clipSpanX = 319, clipSpanY = 199;
  std::int16_t originX = 0, originY = 0;
  bool absoluteViewport = false;
  std::int16_t extentX = 319, extentY = 199;
  bool windowActive = false;
  bool windowYDown = false;
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  double scaleX = 0, scaleY = 0;
  std::int16_t lastX = 160, lastY = 100;
  std::uint8_t penColor = 0;
  // Whether (lastX, lastY) lies inside the clip rectangle, kept with both:
  // a line then tests only its new end.
  bool lastInside = true;
};

struct PixelPoint {
  std::int16_t x = 0, y = 0;
  friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};

// What the console needs to know when the mode really changes (connected by
// console::connectLayers).
using ConsoleReset = void (*)(std::uint8_t columns, std::uint8_t rows, ScreenMode mode);
void setConsoleReset(ConsoleReset reset);

// Life cycle.
void adoptStartupMode();    // before the program's first step
void prepareScreen();       // by every screen operation; acts only the first time
void restoreStartupMode();  // at the end of the run
void setScreenMode(ScreenMode mode);
bool screenUsed();  // a screen operation ran in this run

// Viewport and world window.
void resetViewport();
void setViewport(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t fillColor = -1,
                 std::int16_t borderColor = -1, bool absolute = false);
void setWorldWindow(runtime::Single x1, runtime::Single y1, runtime::Single x2, runtime::Single y2, bool yDown = false);

// Points and lines (world coordinates while a window is active).
PixelPoint mapWorldToPixel(runtime::Single x, runtime::Single y);
// A count that changes whenever the mapping may have: a caller that keeps
// mapped points maps them again when it differs. Inline: the drawing asks
// after every segment (as a call it held the drawing at 109 % / 119 % of
// drawing_bench's reference, inline 123 % / 135 %, 2026-12-26).
namespace detail {
extern std::uint32_t mappingChangeCount;
}  // namespace detail
inline std::uint32_t mappingChanges() { return detail::mappingChangeCount; }
void plotPoint(runtime::Single x, runtime::Single y, std::int16_t color);
void drawLineTo(runtime::Single x, runtime::Single y, std::int16_t color);
// drawLineTo to the point that mapWorldToPixel gave, for a caller that maps
// the few points it uses once.
void drawLineToPixel(std::int16_t x, std::int16_t y, std::int16_t color);

// Inner step, open for tests: false when nothing is left.
bool clipLine(PixelPoint& start, PixelPoint& end);

const GraphicsState& graphicsState();

}  // namespace graphics
