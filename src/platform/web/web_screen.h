// What the page's canvas shows: the display model rendered as the window
// renders it (platform/picture/picture.h), turned into the canvas's RGBA
// bytes, and only the rows that changed since the last frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/display_adapter.h"
#include "platform/picture/picture.h"

namespace platform::web {

// How the text picture is spread over the canvas's device pixels along one
// axis: output pixel d mixes the source pixels first[d]..first[d]+count[d]-1
// with the weights from weights[offset[d]] on, which sum to `total`.
// Growing, each output pixel takes the source pixel at its centre (whole
// multiples where they fit, otherwise each source pixel n or n+1 pixels
// wide, evenly spread); shrinking, each takes the source pixels it covers,
// by area, so that no stroke one pixel wide is lost.
struct AxisTaps {
  std::vector<int> first, count, offset, weights;
  int total = 1;
};
AxisTaps spreadAxis(int sourceSize, int outputSize);

class WebScreen {
 public:
  WebScreen();

  // Whether a frame would show something new at `ms` (milliseconds since
  // the page started): the model changed, or the text blinked. Cheap.
  bool changedSince(std::int64_t ms) const;
  // Whether the screen last taken changes with the blink (a text screen with
  // the cursor shown or blinking text): otherwise a wait needs no timer.
  bool blinks() const;
  // Takes the model's picture at `ms`; false when no row changed. The rows
  // first..first+count-1 of rgba() are then new; the picture's size may
  // have changed (the text picture at its output size, the 320x200 picture).
  bool update(std::int64_t ms);

  // The canvas's size in device pixels for the text picture (0, 0: its own
  // 640x400); the next update() then gives the whole picture again.
  void setTextOutputSize(int width, int height);

  int width() const { return outWidth_; }
  int height() const { return outHeight_; }
  // width() * height() pixels, each R, G, B, 255 in memory order.
  const std::uint8_t* rgba() const { return rgba_.data(); }
  int firstChangedRow() const { return firstRow_; }
  int changedRowCount() const { return rowCount_; }
  bool textMode() const;

  // Whether the text cells or the cursor's row changed in the last update()
  // (in the graphics mode too, for its status rows).
  bool textChanged() const { return textChanged_; }
  // The text cells last taken, a line of UTF-8 per row without its trailing
  // blanks: the page's text copy of the screen, for screen readers.
  std::string rowsText() const;
  int cursorRow() const { return anyShown_ ? shown_->cursorRow : 0; }

 private:
  std::unique_ptr<graphics::DisplaySnapshot> snapshot_, shown_;
  bool anyShown_ = false;
  window::BlinkPhase shownPhase_{};
  window::Picture picture_;
  std::vector<std::uint8_t> changedRows_;
  std::vector<std::uint8_t> rgba_;
  int firstRow_ = 0, rowCount_ = 0;
  bool textChanged_ = false;
  int textWidth_ = 0, textHeight_ = 0;  // asked for
  int outWidth_ = 0, outHeight_ = 0;    // of rgba()
  bool resized_ = false;
  AxisTaps columns_, rows_;
  std::vector<std::uint32_t> spreadRows_;  // each source row at the output width, 0x00RRGGBB

  void spreadText(int& first, int& last);
};

}  // namespace platform::web
