#include "screen.h"

#include <array>
#include <bit>
#include <cstdlib>
#include <utility>

#include "display_adapter.h"
#include "palette.h"
#include "runtime/program_end.h"
#include "test_hooks.h"

namespace graphics {

// Counts the changes that may move the world-to-pixel mapping.
std::uint32_t detail::mappingChangeCount = 0;
using detail::mappingChangeCount;

namespace {

using runtime::ErrorCode;
using runtime::Working;

// What the display showed before the program touched it.
struct StartupScreen {
  std::uint8_t biosMode = biosText80;
  std::uint8_t columns = 80, rows = 25;
  bool colour = true;
  CursorShape cursorShape{};
  int cursorRow = 0, cursorColumn = 0;
  bool needsModeSet = false;  // not a text mode that can be taken over
};

constexpr ModeDescriptor graphicsDescriptor{ScreenMode::Graphics256, biosGraphics256, 40, 25, false};

constexpr ModeDescriptor textDescriptor(std::uint8_t biosMode, std::uint8_t columns, std::uint8_t rows, bool colour) {
  return ModeDescriptor{ScreenMode::Text, biosMode, columns, rows, colour};
}

StartupScreen startup;
ModeDescriptor textMode = textDescriptor(biosText80, 80, 25, true);
const ModeDescriptor* current = &textMode;
GraphicsState theGraphicsState;
bool used = false;
// used, and the mode is Graphics256: the one test of a line's fast path.
bool linesReady = false;
ConsoleReset consoleReset = nullptr;

void updateLinesReady() { linesReady = used && current->mode == ScreenMode::Graphics256; }

bool isTextBiosMode(std::uint8_t mode) { return mode <= 3 || mode == 7; }

[[noreturn]] void illegalFunctionCall() { runtime::raiseRunTimeError(ErrorCode::IllegalFunctionCall); }

void requireGraphics() {
  if (current->mode != ScreenMode::Graphics256) illegalFunctionCall();
}

void resetConsoleTo(const ModeDescriptor& mode) {
  if (consoleReset) consoleReset(mode.columns, mode.rows, mode.mode);
}

void loadModePalette(ScreenMode mode) {
  if (mode == ScreenMode::Graphics256)
    loadDefaultPalette();
  else
    display().setTextPalette(standardTextPalette);
}

// The mode change proper, once the wanted mode is known to differ.
void switchTo(const ModeDescriptor& next) {
  auto& d = display();
  if (next.mode == ScreenMode::Text) {
    textMode = next;
    current = &textMode;
  } else {
    current = &graphicsDescriptor;
  }
  if (next.biosMode != d.biosMode()) {
    d.setMode(next.biosMode);
    if (next.mode == ScreenMode::Graphics256) resetViewport();
    theGraphicsState.windowActive = false;
    ++mappingChangeCount;
    loadModePalette(next.mode);
  }
  updateLinesReady();
  resetConsoleTo(next);
}

// One unsigned compare per axis, combined without a branch: a coordinate
// left of or above the rectangle wraps to a large value.
bool insideClip(std::int32_t x, std::int32_t y) {
  const GraphicsState& g = theGraphicsState;
  const bool insideX = static_cast<std::uint32_t>(x - g.clipLeft) <= g.clipSpanX;
  const bool insideY = static_cast<std::uint32_t>(y - g.clipTop) <= g.clipSpanY;
  return insideX & insideY;
}

void setLastPoint(std::int16_t x, std::int16_t y) {
  theGraphicsState.lastX = x;
  theGraphicsState.lastY = y;
  theGraphicsState.lastInside = insideClip(x, y);
}

void computeScales() {
  GraphicsState& g = theGraphicsState;
  ++mappingChangeCount;
  g.scaleX = runtime::toDouble(runtime::divide(g.extentX, Working{g.xMax} - Working{g.xMin}));
  g.scaleY = runtime::toDouble(runtime::divide(g.extentY, Working{g.yMax} - Working{g.yMin}));
}

void recentre() {
  ++mappingChangeCount;
  theGraphicsState.clipSpanX = static_cast<std::uint32_t>(theGraphicsState.clipRight - theGraphicsState.clipLeft);
  theGraphicsState.clipSpanY = static_cast<std::uint32_t>(theGraphicsState.clipBottom - theGraphicsState.clipTop);
  int left = 0, top = 0;
  if (theGraphicsState.absoluteViewport) {
    theGraphicsState.extentX = pixelWidth - 1;
    theGraphicsState.extentY = pixelHeight - 1;
  } else {
    theGraphicsState.extentX = static_cast<std::int16_t>(theGraphicsState.clipRight - theGraphicsState.clipLeft);
    theGraphicsState.extentY = static_cast<std::int16_t>(theGraphicsState.clipBottom - theGraphicsState.clipTop);
    left = theGraphicsState.clipLeft;
    top = theGraphicsState.clipTop;
  }
  setLastPoint(static_cast<std::int16_t>(left + (theGraphicsState.extentX + 1) / 2),
               static_cast<std::int16_t>(top + (theGraphicsState.extentY + 1) / 2));
  if (theGraphicsState.windowActive) computeScales();
}

// Pixel coordinates are the low 16 bits of the sums.
std::int16_t low16(std::int32_t origin, std::int32_t offset, bool subtract = false) {
  auto a = static_cast<std::uint32_t>(origin), b = static_cast<std::uint32_t>(offset);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(subtract ? a - b : a + b));
}

void storeIfOnScreen(int x, int y, std::uint8_t attribute) {
  if (x >= 0 && x < pixelWidth && y >= 0 && y < pixelHeight) display().storePixel(y * pixelWidth + x, attribute);
}

// The divisions of the intersection follow the 32-by-16-bit divide: a
// quotient that may not fit 16 bits (the dividend more than 14 significant
// bits longer than the divisor) stops the run.
std::int64_t clipQuotient(std::int64_t dividend, std::int64_t divisor) {
  if (divisor == 0) runtime::raiseRunTimeError(ErrorCode::DivisionByZero);
  auto bits = [](std::int64_t v) { return std::bit_width(static_cast<std::uint64_t>(v < 0 ? -v : v)); };
  if (bits(dividend) > bits(divisor) + 14) runtime::raiseRunTimeError(ErrorCode::Overflow);
  return dividend / divisor;
}

// The coordinate on the other axis where the segment from (a1, b1) to
// (a2, b2) meets a = boundary, rounded to the nearest with halves away from
// zero, in integers only.
std::int16_t intersection(std::int32_t a1, std::int32_t b1, std::int32_t a2, std::int32_t b2, std::int32_t boundary) {
  std::int64_t da = a2 - a1, db = b2 - b1;
  std::int64_t q = clipQuotient(db, da);
  std::int64_t r = db - q * da;
  std::int64_t run = boundary - a1;
  std::int64_t t = clipQuotient(2 * r * run, da);
  std::int64_t h = t >= 0 ? (t + 1) >> 1 : t >> 1;
  return static_cast<std::int16_t>(b1 + q * run + h);
}

int outCode(const PixelPoint& p) {
  int code = 0;
  if (p.x < theGraphicsState.clipLeft) code |= 1;
  if (p.x > theGraphicsState.clipRight) code |= 2;
  if (p.y < theGraphicsState.clipTop) code |= 4;
  if (p.y > theGraphicsState.clipBottom) code |= 8;
  return code;
}

}  // namespace

void setConsoleReset(ConsoleReset reset) { consoleReset = reset; }

void adoptStartupMode() {
  auto& d = display();
  startup = StartupScreen{};
  startup.cursorShape = d.cursorShape();
  startup.cursorRow = d.cursorRow();
  startup.cursorColumn = d.cursorColumn();
  if (isTextBiosMode(d.biosMode())) {
    startup.biosMode = d.biosMode();
    startup.columns = static_cast<std::uint8_t>(d.columns());
    startup.rows = static_cast<std::uint8_t>(d.rows());
    startup.colour = (d.biosMode() & 1) != 0;
  } else {
    // Anything else is replaced by 80x25 colour text at the first screen
    // operation.
    startup.needsModeSet = true;
  }
  textMode = textDescriptor(startup.biosMode, startup.columns, startup.rows, startup.colour);
  current = &textMode;
  theGraphicsState = GraphicsState{};
  // No screen operation of the run has come yet.
  used = false;
  ++mappingChangeCount;
  updateLinesReady();
  resetConsoleTo(textMode);
}

void prepareScreen() {
  if (used) return;
  used = true;
  updateLinesReady();
  auto& d = display();
  if (startup.needsModeSet) {
    d.setMode(startup.biosMode);
  } else if (startup.cursorRow == startup.rows - 1) {
    // Start the run on a free line when the prompt stood on the last one.
    d.scrollUp(0, 0, startup.rows - 2, startup.columns - 1, 1, 0x07);
    d.setCursorPosition(startup.cursorRow - 1, startup.cursorColumn);
  }
  loadModePalette(current->mode);
  // The console shows the cursor only while a line is edited.
  d.setCursorShape(hiddenCursor);
}

void restoreStartupMode() {
  auto& d = display();
  ModeDescriptor saved = textDescriptor(startup.biosMode, startup.columns, startup.rows, startup.colour);
  if (current->mode != saved.mode || current->colour != saved.colour || current->rows != saved.rows ||
      current->columns != saved.columns)
    switchTo(saved);
  loadModePalette(ScreenMode::Text);
  d.setCursorShape(startup.cursorShape);
}

void setScreenMode(ScreenMode mode) {
  prepareScreen();
  if (mode != ScreenMode::Text && mode != ScreenMode::Graphics256) illegalFunctionCall();
  bool colour = mode == ScreenMode::Text;
  if (mode == current->mode && colour == current->colour) return;
  // Text keeps the geometry of the mode in force (40 columns after 13h).
  switchTo(mode == ScreenMode::Graphics256
               ? graphicsDescriptor
               : textDescriptor(current->columns == 40 ? 0x01 : biosText80, current->columns, current->rows, true));
}

ScreenMode currentScreenMode() { return current->mode; }
const ModeDescriptor& currentModeDescriptor() { return *current; }
bool screenUsed() { return used; }
const GraphicsState& graphicsState() { return theGraphicsState; }

void resetViewport() {
  theGraphicsState.clipLeft = 0;
  theGraphicsState.clipTop = 0;
  theGraphicsState.clipRight = pixelWidth - 1;
  theGraphicsState.clipBottom = pixelHeight - 1;
  theGraphicsState.originX = 0;
  theGraphicsState.originY = 0;
  theGraphicsState.absoluteViewport = false;
  recentre();
}

void setViewport(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t fillColor,
                 std::int16_t borderColor, bool absolute) {
  prepareScreen();
  requireGraphics();
  resetViewport();
  // Unsigned, so that a negative coordinate counts as too large.
  auto ux1 = static_cast<std::uint16_t>(x1), ux2 = static_cast<std::uint16_t>(x2);
  auto uy1 = static_cast<std::uint16_t>(y1), uy2 = static_cast<std::uint16_t>(y2);
  if (ux1 > ux2) std::swap(ux1, ux2);
  if (uy1 > uy2) std::swap(uy1, uy2);
  if (uy1 == uy2 || uy2 > pixelHeight - 1 || ux1 == ux2 || ux2 > pixelWidth - 1) illegalFunctionCall();
  theGraphicsState.clipLeft = static_cast<std::int16_t>(ux1);
  theGraphicsState.clipRight = static_cast<std::int16_t>(ux2);
  theGraphicsState.clipTop = static_cast<std::int16_t>(uy1);
  theGraphicsState.clipBottom = static_cast<std::int16_t>(uy2);
  theGraphicsState.absoluteViewport = absolute;
  if (!absolute) {
    theGraphicsState.originX = theGraphicsState.clipLeft;
    theGraphicsState.originY = theGraphicsState.clipTop;
  }
  auto& d = display();
  if (fillColor != -1) {
    auto fill = static_cast<std::uint8_t>(fillColor);
    for (int y = theGraphicsState.clipTop; y <= theGraphicsState.clipBottom; ++y)
      for (int x = theGraphicsState.clipLeft; x <= theGraphicsState.clipRight; ++x)
        d.storePixel(y * pixelWidth + x, fill);
  }
  if (borderColor != -1) {
    auto border = static_cast<std::uint8_t>(borderColor);
    int left = theGraphicsState.clipLeft - 1, right = theGraphicsState.clipRight + 1;
    int top = theGraphicsState.clipTop - 1, bottom = theGraphicsState.clipBottom + 1;
    for (int x = left; x <= right; ++x) {
      storeIfOnScreen(x, top, border);
      storeIfOnScreen(x, bottom, border);
    }
    for (int y = top; y <= bottom; ++y) {
      storeIfOnScreen(left, y, border);
      storeIfOnScreen(right, y, border);
    }
  }
  if (fillColor != -1 || borderColor != -1) d.markChanged();
  recentre();
}

void setWorldWindow(runtime::Single x1, runtime::Single y1, runtime::Single x2, runtime::Single y2, bool yDown) {
  prepareScreen();
  theGraphicsState.windowActive = false;
  ++mappingChangeCount;
  requireGraphics();
  if (x1 == x2 || y1 == y2) illegalFunctionCall();
  theGraphicsState.xMin = x1 < x2 ? x1 : x2;
  theGraphicsState.xMax = x1 < x2 ? x2 : x1;
  theGraphicsState.yMin = y1 < y2 ? y1 : y2;
  theGraphicsState.yMax = y1 < y2 ? y2 : y1;
  theGraphicsState.windowYDown = yDown;
  theGraphicsState.windowActive = true;
  computeScales();
}

namespace {

// In double precision, which the mapping needs at the least: the drawing
// maps a point per segment, and SSE arithmetic is much cheaper than x87.
// Each axis on its own and inline, because drawLineTo runs them once per
// segment: scalar steps, which the compiler does not pack into a vector.
inline std::int16_t mapX(runtime::Single x) {
  using runtime::roundDoubleToLong;
  const GraphicsState& g = theGraphicsState;
  if (!g.windowActive) return low16(g.originX, roundDoubleToLong(x));
  return low16(g.originX, roundDoubleToLong((double{x} - g.xMin) * g.scaleX));
}

inline std::int16_t mapY(runtime::Single y) {
  using runtime::roundDoubleToLong;
  const GraphicsState& g = theGraphicsState;
  if (!g.windowActive) return low16(g.originY, roundDoubleToLong(y));
  if (g.windowYDown) return low16(g.originY, roundDoubleToLong((double{y} - g.yMin) * g.scaleY));
  return low16(g.originY, roundDoubleToLong((double{y} - g.yMax) * g.scaleY), true);
}

}  // namespace

PixelPoint mapWorldToPixel(runtime::Single x, runtime::Single y) { return {mapX(x), mapY(y)}; }

void plotPoint(runtime::Single x, runtime::Single y, std::int16_t color) {
  prepareScreen();
  requireGraphics();
  theGraphicsState.penColor = static_cast<std::uint8_t>(color);
  PixelPoint p = mapWorldToPixel(x, y);
  setLastPoint(p.x, p.y);
  if (theGraphicsState.lastInside) {
    display().storePixel(p.y * pixelWidth + p.x, theGraphicsState.penColor);
    display().markChanged();
  }
}

namespace {

// A horizontal line, as one block. Out of line and reached by a tail
// call: its call of memset would otherwise make every line save registers.
[[gnu::noinline]] void drawRow(int row, int x1, int x2) {
  auto& d = display();
  const std::uint8_t pen = theGraphicsState.penColor;
  const int start = row * pixelWidth, left = std::min(x1, x2), right = std::max(x1, x2);
  // The ends first: the short rows of a figure then never call memset.
  d.storePixel(start + left, pen);
  d.storePixel(start + right, pen);
  for (int x = left + 1; x < right; ++x) d.storePixel(start + x, pen);
  d.markChanged();
}

// The pixels of a line from the left end, dx >= 0 to the right and dy down
// (negative up), as offsets into the frame buffer from its start: store()
// gets each in turn.
template <typename Store>
constexpr void walkSteps(int dx, int dy, Store store) {
  std::ptrdiff_t rowStep = pixelWidth;
  if (dy < 0) {
    dy = -dy;
    rowStep = -pixelWidth;
  }
  // A vertical line needs no case of its own: it is y-major with m = 0, so
  // its x never steps; nor does a horizontal one, x-major with m = 0.
  int major = dy, minor = dx;
  std::ptrdiff_t majorStep = rowStep, minorStep = 1;
  if (dy < dx) {
    major = dx, minor = dy, majorStep = 1, minorStep = rowStep;
  }
  // Starting at 4m - M steps the minor axis once the exact line is a
  // quarter pixel past the current one.
  int decision = 4 * minor - major;
  // Plain branches: the segments of a figure repeat their step patterns, and
  // the branch predictor learns them better than a select costs.
  const int straightIncrement = 4 * minor, diagonalIncrement = 4 * (minor - major);
  const std::ptrdiff_t diagonalStep = majorStep + minorStep;
  std::ptrdiff_t offset = 0;
  for (int left = major; left >= 0; --left) {
    store(offset);
    if (decision < 0) {
      decision += straightIncrement;
      offset += majorStep;
    } else {
      decision += diagonalIncrement;
      offset += diagonalStep;
    }
  }
}

// The short lines that a figure is made of, walked once at start: up to 7
// pixels across and 7 up or down, 8 pixels at the most. Each lists its
// offsets and repeats its end to fill 8, so that it is drawn with 8 plain
// stores and no decision at all; the end stored again is the same pixel in
// the same colour.
constexpr int shortReach = 7;
using ShortWalk = std::array<std::int16_t, shortReach + 1>;
constexpr auto shortWalks = [] {
  std::array<std::array<ShortWalk, shortReach + 1>, 2 * shortReach + 1> table{};
  for (int dy = -shortReach; dy <= shortReach; ++dy) {
    for (int dx = 0; dx <= shortReach; ++dx) {
      ShortWalk& steps = table[static_cast<std::size_t>(dy + shortReach)][static_cast<std::size_t>(dx)];
      std::size_t count = 0;
      walkSteps(dx, dy, [&](std::ptrdiff_t offset) { steps[count++] = static_cast<std::int16_t>(offset); });
      for (std::size_t i = count; i < steps.size(); ++i) steps[i] = steps[count - 1];
    }
  }
  return table;
}();

// The line walk itself, inlined into the line functions (the WebAssembly
// build would otherwise call it): one call per segment less.
// Coordinates as plain ints, both ends inside the clip rectangle.
[[gnu::always_inline]] inline void walkLine(int x1, int y1, int x2, int y2) {
  if (x1 > x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const int dx = x2 - x1, dy = y2 - y1;
  auto& d = display();
  const std::uint8_t pen = theGraphicsState.penColor;
  const std::ptrdiff_t start = y1 * pixelWidth + x1;
  if (static_cast<unsigned>(dx) <= shortReach && static_cast<unsigned>(dy + shortReach) <= 2 * shortReach) {
    const ShortWalk& steps = shortWalks[static_cast<std::size_t>(dy + shortReach)][static_cast<std::size_t>(dx)];
    // Up to 3 across and 3 up or down the first 4 hold every pixel.
#pragma GCC unroll 4
    for (std::size_t i = 0; i < 4; ++i) d.storePixel(start + steps[i], pen);
    if (static_cast<unsigned>(dx) > 3 || static_cast<unsigned>(dy + 3) > 6) {
#pragma GCC unroll 4
      for (std::size_t i = 4; i < steps.size(); ++i) d.storePixel(start + steps[i], pen);
    }
    d.markChanged();
    return;
  }
  if (dy == 0) {
    drawRow(y1, x1, x2);
    return;
  }
  walkSteps(dx, dy, [&](std::ptrdiff_t offset) { d.storePixel(start + offset, pen); });
  d.markChanged();
}

// Out of line: the figure never needs it, and drawLineTo stays small.
[[gnu::noinline]] void clipAndWalk(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  PixelPoint start{x1, y1}, end{x2, y2};
  if (clipLine(start, end)) walkLine(start.x, start.y, end.x, end.y);
}

}  // namespace

namespace {

// A line from the last point to a mapped end, in a prepared picture.
inline void lineToMapped(std::int16_t endX, std::int16_t endY, std::int16_t color) {
  // Separate coordinates rather than points: the compiler would pack a
  // point's two into a vector register, a detour on the way to the walk.
  const std::int16_t startX = theGraphicsState.lastX, startY = theGraphicsState.lastY;
  const bool startInside = theGraphicsState.lastInside;
  setLastPoint(endX, endY);
  theGraphicsState.penColor = static_cast<std::uint8_t>(color);
  // The figure never leaves the viewport: test that first, clip otherwise.
  // The start is the last end, whose test is kept.
  if (startInside & theGraphicsState.lastInside)
    walkLine(startX, startY, endX, endY);
  else
    clipAndWalk(startX, startY, endX, endY);
}

// The first screen operation or the wrong mode: out of line, so that a
// line in a prepared picture saves no registers for the call.
[[gnu::noinline, gnu::cold]] void prepareForLine(runtime::Single x, runtime::Single y, std::int16_t color) {
  prepareScreen();
  requireGraphics();
  drawLineTo(x, y, color);
}
[[gnu::noinline, gnu::cold]] void prepareForMappedLine(std::int16_t x, std::int16_t y, std::int16_t color) {
  prepareScreen();
  requireGraphics();
  drawLineToPixel(x, y, color);
}

}  // namespace

void drawLineTo(runtime::Single x, runtime::Single y, std::int16_t color) {
  if (!linesReady) [[unlikely]] {
    prepareForLine(x, y, color);
    return;
  }
  lineToMapped(mapX(x), mapY(y), color);
}

void drawLineToPixel(std::int16_t x, std::int16_t y, std::int16_t color) {
  if (!linesReady) [[unlikely]] {
    prepareForMappedLine(x, y, color);
    return;
  }
  lineToMapped(x, y, color);
}

bool clipLine(PixelPoint& start, PixelPoint& end) {
  PixelPoint* p1 = &start;
  PixelPoint* p2 = &end;
  int c1 = outCode(*p1), c2 = outCode(*p2);
  for (;;) {
    if ((c1 | c2) == 0) return true;
    if ((c1 & c2) != 0) return false;
    if (c1 == 0) {
      std::swap(p1, p2);
      std::swap(c1, c2);
    }
    PixelPoint& p = *p1;
    const PixelPoint& q = *p2;
    if (c1 & 1) {
      p = {theGraphicsState.clipLeft, intersection(p.x, p.y, q.x, q.y, theGraphicsState.clipLeft)};
    } else if (c1 & 2) {
      p = {theGraphicsState.clipRight, intersection(p.x, p.y, q.x, q.y, theGraphicsState.clipRight)};
    } else if (c1 & 4) {
      p = {intersection(p.y, p.x, q.y, q.x, theGraphicsState.clipTop), theGraphicsState.clipTop};
    } else {
      p = {intersection(p.y, p.x, q.y, q.x, theGraphicsState.clipBottom), theGraphicsState.clipBottom};
    }
    c1 = outCode(p);
  }
}

}  // namespace graphics
