// What the window and the page show: the display model as an 8-bit picture
// with its colour table, and the scaling of that picture onto the window.
// Kept free of SDL so that the page and a reference program render exactly
// what the window shows.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "graphics/display_adapter.h"

namespace platform::window {

// Pixels are 0xAARRGGBB (SDL's ARGB8888).
using Argb = std::uint32_t;

constexpr Argb argb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return 0xFF000000u | static_cast<Argb>(red) << 16 | static_cast<Argb>(green) << 8 | blue;
}
constexpr Argb argb(graphics::Rgb6 colour) {
  return argb(graphics::intensity8(colour.red), graphics::intensity8(colour.green), graphics::intensity8(colour.blue));
}

// The old display blinked the cursor every 8 frames and blinking text every
// 16, at 70 frames a second.
struct BlinkPhase {
  bool cursorOn = true;
  bool textOn = true;
  friend bool operator==(const BlinkPhase&, const BlinkPhase&) = default;
};
BlinkPhase blinkPhaseAt(std::int64_t millisecondsSinceStart);
// Milliseconds from `now` to the next change of either phase.
std::int64_t millisecondsToNextBlink(std::int64_t millisecondsSinceStart);
// Whether the picture of `display` differs between the two phases: a text
// screen with the cursor shown or with blinking text.
bool blinkShows(const graphics::DisplaySnapshot& display, BlinkPhase a, BlinkPhase b);

// Text modes: 8x16 cells, 640x400 (40-column cells twice as wide).
// The 320x200 mode: one index per pixel, the colour registers as table.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> indices;
  std::array<Argb, 256> colours{};
};

inline constexpr int textPictureWidth = 640;
inline constexpr int textPictureHeight = 400;

void renderPicture(const graphics::DisplaySnapshot& display, BlinkPhase phase, Picture& out);

// Renders into `out`, which holds the picture of `shown` at `shownPhase`,
// only what differs in `display` at `phase`, and flags the picture rows that
// changed in `changedRows` (one entry per row of `out`). Without `shown`, or
// when the kind of picture changed, everything is rendered and flagged.
// Returns whether any row changed: the window presents nothing otherwise.
bool updatePicture(const graphics::DisplaySnapshot& display, BlinkPhase phase, const graphics::DisplaySnapshot* shown,
                   BlinkPhase shownPhase, Picture& out, std::vector<std::uint8_t>& changedRows);

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The largest 4:3 rectangle inside width x height, centred.
Rect fitFourByThree(int width, int height);

// The window's first size: the largest whole multiple of 320x240 whose
// window, with room for a title bar, fits the desktop area.
struct Size {
  int width = 0, height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};
Size initialWindowSize(int desktopWidth, int desktopHeight);

// One output column or row: the two source positions it mixes and the
// weight of the second, 0..255 out of 256 (0: the first alone).
struct AxisSample {
  int first = 0, second = 0;
  int weight = 0;
  friend bool operator==(const AxisSample&, const AxisSample&) = default;
};

// Nearest neighbour up to the largest whole multiple of the source that
// fits, then a linear last step to the output size: pixels stay sharp and
// rows stay even where the output is not a whole multiple.
std::vector<AxisSample> scaleAxis(int sourceSize, int outputSize);

// A run of output rows.
struct RowSpan {
  int first = 0, count = 0;
  friend bool operator==(const RowSpan&, const RowSpan&) = default;
};

// Scales a picture to its output size; keeps its axis tables and each
// source row at the output width between frames, so that a frame in which
// a few rows changed costs only those rows.
class Scaler {
 public:
  // The whole picture; `pitch` is in pixels.
  void scale(const Picture& picture, int width, int height, Argb* out, int pitch);

  // Takes the picture rows flagged in `changedRows` (all of them when null
  // or when a size changed since the last call) and returns in `rows` the
  // output rows that show them, in order.
  void prepare(const Picture& picture, int width, int height, const std::vector<std::uint8_t>* changedRows,
               std::vector<RowSpan>& rows);
  // Writes output rows first..first+count-1; `out` is where row `first` goes.
  void writeRows(int first, int count, Argb* out, int pitch) const;

 private:
  int sourceWidth_ = 0, sourceHeight_ = 0, width_ = 0, height_ = 0;
  std::vector<AxisSample> columns_, rows_;
  std::vector<Argb> scaledRows_;  // each source row at the output width
};

}  // namespace platform::window
