#include "picture.h"

#include <algorithm>
#include <cstring>

#include "graphics/font.h"

namespace platform::window {

namespace {

constexpr int framesPerSecond = 70;
constexpr int cursorFrames = 8;
constexpr int textBlinkFrames = 16;

std::int64_t frameAt(std::int64_t milliseconds) { return milliseconds * framesPerSecond / 1000; }

// Mixes two colours channel by channel, two channels per multiply.
inline Argb blend(Argb a, Argb b, int weight) {
  std::uint32_t keep = static_cast<std::uint32_t>(256 - weight), take = static_cast<std::uint32_t>(weight);
  std::uint32_t redBlue = ((a & 0x00FF00FF) * keep + (b & 0x00FF00FF) * take + 0x00800080) >> 8;
  std::uint32_t alphaGreen = (((a >> 8) & 0x00FF00FF) * keep + ((b >> 8) & 0x00FF00FF) * take + 0x00800080);
  return (redBlue & 0x00FF00FF) | (alphaGreen & 0xFF00FF00);
}

void setTextColours(const graphics::DisplaySnapshot& display, Picture& out) {
  for (int i = 0; i < 16; ++i) out.colours[i] = argb(graphics::textPaletteColor(display.textPalette[i]));
  std::fill(out.colours.begin() + 16, out.colours.end(), argb(0, 0, 0));
}

int textColumns(const graphics::DisplaySnapshot& display) {
  return std::clamp(display.columns, 1, graphics::maxTextColumns);
}

bool cursorShows(const graphics::DisplaySnapshot& display, BlinkPhase phase) {
  graphics::CursorShape shape = display.cursorShape;
  return phase.cursorOn && !shape.hidden() && (shape.firstLine & 0x1F) <= std::min(shape.lastLine & 0x1F, 7) &&
         display.cursorRow >= 0 && display.cursorRow < graphics::textRowCount && display.cursorColumn >= 0 &&
         display.cursorColumn < textColumns(display);
}

// One row of text cells, 16 picture rows, with the cursor if it is there.
void renderTextRow(const graphics::DisplaySnapshot& display, BlinkPhase phase, int row, Picture& out) {
  int columns = textColumns(display);
  int cellWidth = textPictureWidth / columns;
  int stretch = cellWidth / 8;  // 40 columns: every glyph pixel twice
  for (int column = 0; column < columns; ++column) {
    std::uint8_t ch = display.characters[row * display.columns + column];
    std::uint8_t attribute = display.attributes[row * display.columns + column];
    std::uint8_t foreground = attribute & 0x0F;
    std::uint8_t background = (attribute >> 4) & 0x07;
    if ((attribute & 0x80) && !phase.textOn) foreground = background;
    const graphics::Glyph8x16& glyph = graphics::glyph8x16(ch);
    for (int line = 0; line < 16; ++line) {
      std::uint8_t* target = &out.indices[(row * 16 + line) * out.width + column * cellWidth];
      std::uint8_t bits = glyph[line];
      for (int x = 0; x < cellWidth; ++x) target[x] = (bits & (0x80 >> (x / stretch))) ? foreground : background;
    }
  }

  // The cursor: scan lines of the 8-line cell, each two lines of ours, in
  // the foreground colour of the cell under it.
  if (row != display.cursorRow || !cursorShows(display, phase)) return;
  int first = display.cursorShape.firstLine & 0x1F, last = std::min(display.cursorShape.lastLine & 0x1F, 7);
  int column = display.cursorColumn;
  std::uint8_t colour = display.attributes[row * display.columns + column] & 0x0F;
  for (int line = first * 2; line <= last * 2 + 1; ++line) {
    std::uint8_t* target = &out.indices[(row * 16 + line) * out.width + column * cellWidth];
    std::fill(target, target + cellWidth, colour);
  }
}

bool rowHasBlinkingText(const graphics::DisplaySnapshot& display, int row) {
  const std::uint8_t* attributes = &display.attributes[row * display.columns];
  return std::any_of(attributes, attributes + textColumns(display), [](std::uint8_t a) { return (a & 0x80) != 0; });
}

bool sameTextRow(const graphics::DisplaySnapshot& a, const graphics::DisplaySnapshot& b, int row) {
  std::size_t offset = static_cast<std::size_t>(row) * a.columns, count = static_cast<std::size_t>(textColumns(a));
  return std::memcmp(&a.characters[offset], &b.characters[offset], count) == 0 &&
         std::memcmp(&a.attributes[offset], &b.attributes[offset], count) == 0;
}

bool updateText(const graphics::DisplaySnapshot& display, BlinkPhase phase, const graphics::DisplaySnapshot* shown,
                BlinkPhase shownPhase, Picture& out, std::vector<std::uint8_t>& changedRows) {
  bool whole = !shown || out.width != textPictureWidth || out.height != textPictureHeight ||
               shown->textPalette != display.textPalette;
  out.width = textPictureWidth;
  out.height = textPictureHeight;
  out.indices.resize(static_cast<std::size_t>(out.width) * out.height);
  changedRows.assign(static_cast<std::size_t>(out.height), 0);
  if (whole) setTextColours(display, out);

  // The cursor's old and new rows, when it moved, changed shape or blinked.
  int cursorRows[2] = {-1, -1};
  if (shown &&
      (shown->cursorRow != display.cursorRow || shown->cursorColumn != display.cursorColumn ||
       shown->cursorShape != display.cursorShape || cursorShows(*shown, shownPhase) != cursorShows(display, phase))) {
    cursorRows[0] = shown->cursorRow;
    cursorRows[1] = display.cursorRow;
  }
  bool anyChanged = false;
  for (int row = 0; row < graphics::textRowCount; ++row) {
    bool changed =
        whole || row == cursorRows[0] || row == cursorRows[1] || !sameTextRow(display, *shown, row) ||
        (phase.textOn != shownPhase.textOn && (rowHasBlinkingText(display, row) || rowHasBlinkingText(*shown, row)));
    if (!changed) continue;
    renderTextRow(display, phase, row, out);
    std::fill_n(changedRows.begin() + row * 16, 16, 1);
    anyChanged = true;
  }
  return anyChanged;
}

bool updateGraphics(const graphics::DisplaySnapshot& display, const graphics::DisplaySnapshot* shown, Picture& out,
                    std::vector<std::uint8_t>& changedRows) {
  bool whole = !shown || out.width != graphics::pixelWidth || out.height != graphics::pixelHeight ||
               shown->palette != display.palette;
  out.width = graphics::pixelWidth;
  out.height = graphics::pixelHeight;
  out.indices.resize(static_cast<std::size_t>(graphics::frameBufferSize));
  changedRows.assign(static_cast<std::size_t>(out.height), 0);
  if (whole)
    for (int i = 0; i < 256; ++i) out.colours[i] = argb(display.palette[i]);
  bool anyChanged = false;
  for (int y = 0; y < out.height; ++y) {
    const std::uint8_t* row = &display.pixels[static_cast<std::size_t>(y) * graphics::pixelWidth];
    std::uint8_t* target = &out.indices[static_cast<std::size_t>(y) * graphics::pixelWidth];
    if (!whole && std::memcmp(row, target, graphics::pixelWidth) == 0) continue;
    std::memcpy(target, row, graphics::pixelWidth);
    changedRows[y] = 1;
    anyChanged = true;
  }
  return anyChanged;
}

}  // namespace

BlinkPhase blinkPhaseAt(std::int64_t milliseconds) {
  std::int64_t frame = frameAt(milliseconds);
  return BlinkPhase{(frame / cursorFrames) % 2 == 0, (frame / textBlinkFrames) % 2 == 0};
}

std::int64_t millisecondsToNextBlink(std::int64_t milliseconds) {
  std::int64_t nextFrame = (frameAt(milliseconds) / cursorFrames + 1) * cursorFrames;
  // The first millisecond that falls in that frame.
  std::int64_t at = (nextFrame * 1000 + framesPerSecond - 1) / framesPerSecond;
  return std::max<std::int64_t>(at - milliseconds, 1);
}

bool blinkShows(const graphics::DisplaySnapshot& display, BlinkPhase a, BlinkPhase b) {
  if (display.biosMode == graphics::biosGraphics256) return false;
  if (cursorShows(display, a) != cursorShows(display, b)) return true;
  if (a.textOn == b.textOn) return false;
  for (int row = 0; row < graphics::textRowCount; ++row)
    if (rowHasBlinkingText(display, row)) return true;
  return false;
}

void renderPicture(const graphics::DisplaySnapshot& display, BlinkPhase phase, Picture& out) {
  std::vector<std::uint8_t> changedRows;
  updatePicture(display, phase, nullptr, phase, out, changedRows);
}

bool updatePicture(const graphics::DisplaySnapshot& display, BlinkPhase phase, const graphics::DisplaySnapshot* shown,
                   BlinkPhase shownPhase, Picture& out, std::vector<std::uint8_t>& changedRows) {
  if (shown && (shown->biosMode != display.biosMode || shown->columns != display.columns)) shown = nullptr;
  if (display.biosMode == graphics::biosGraphics256) return updateGraphics(display, shown, out, changedRows);
  return updateText(display, phase, shown, shownPhase, out, changedRows);
}

Rect fitFourByThree(int width, int height) {
  if (width <= 0 || height <= 0) return Rect{};
  Rect r;
  if (static_cast<long>(width) * 3 >= static_cast<long>(height) * 4) {
    r.height = height;
    r.width = static_cast<int>((static_cast<long>(height) * 4 + 1) / 3);
    r.width = std::min(r.width, width);
  } else {
    r.width = width;
    r.height = static_cast<int>((static_cast<long>(width) * 3 + 2) / 4);
    r.height = std::min(r.height, height);
  }
  r.x = (width - r.width) / 2;
  r.y = (height - r.height) / 2;
  return r;
}

Size initialWindowSize(int desktopWidth, int desktopHeight) {
  constexpr int titleBarRoom = 40;
  int multiple = std::min(desktopWidth / 320, (desktopHeight - titleBarRoom) / 240);
  multiple = std::max(multiple, 1);
  return Size{320 * multiple, 240 * multiple};
}

std::vector<AxisSample> scaleAxis(int sourceSize, int outputSize) {
  std::vector<AxisSample> samples(static_cast<std::size_t>(std::max(outputSize, 0)));
  if (sourceSize <= 0 || outputSize <= 0) return samples;
  const std::int64_t source = sourceSize, output = outputSize;
  const std::int64_t multiple = std::max<std::int64_t>(output / source, 1);
  const std::int64_t prescaled = multiple * source;
  for (std::int64_t d = 0; d < output; ++d) {
    // The centre of output pixel d in the prescaled picture, relative to
    // its pixel centres, times 2 * output.
    std::int64_t position = (2 * d + 1) * prescaled - output;
    AxisSample& s = samples[static_cast<std::size_t>(d)];
    if (position <= 0) continue;
    std::int64_t lower = position / (2 * output), remainder = position % (2 * output);
    std::int64_t upper = std::min(lower + 1, prescaled - 1);
    int weight = static_cast<int>((remainder * 256 + output) / (2 * output));
    s.first = static_cast<int>(lower / multiple);
    s.second = static_cast<int>(upper / multiple);
    if (s.first == s.second || weight == 0) {
      s.second = s.first;
    } else if (weight >= 256) {
      s.first = s.second;
    } else {
      s.weight = weight;
    }
  }
  return samples;
}

void Scaler::scale(const Picture& picture, int width, int height, Argb* out, int pitch) {
  std::vector<RowSpan> rows;
  prepare(picture, width, height, nullptr, rows);
  for (RowSpan span : rows)
    writeRows(span.first, span.count, out + static_cast<std::ptrdiff_t>(span.first) * pitch, pitch);
}

void Scaler::prepare(const Picture& picture, int width, int height, const std::vector<std::uint8_t>* changedRows,
                     std::vector<RowSpan>& rows) {
  rows.clear();
  if (width <= 0 || height <= 0 || picture.width <= 0 || picture.height <= 0) return;
  bool resized =
      picture.width != sourceWidth_ || picture.height != sourceHeight_ || width != width_ || height != height_;
  if (picture.width != sourceWidth_ || width != width_) columns_ = scaleAxis(picture.width, width);
  if (picture.height != sourceHeight_ || height != height_) rows_ = scaleAxis(picture.height, height);
  sourceWidth_ = picture.width;
  sourceHeight_ = picture.height;
  width_ = width;
  height_ = height;
  scaledRows_.resize(static_cast<std::size_t>(width) * picture.height);
  bool all = resized || !changedRows || changedRows->size() != static_cast<std::size_t>(picture.height);
  auto changed = [&](int y) { return all || (*changedRows)[static_cast<std::size_t>(y)] != 0; };

  for (int y = 0; y < picture.height; ++y) {
    if (!changed(y)) continue;
    const std::uint8_t* source = &picture.indices[static_cast<std::size_t>(y) * picture.width];
    Argb* target = &scaledRows_[static_cast<std::size_t>(y) * width];
    for (int x = 0; x < width; ++x) {
      const AxisSample& s = columns_[x];
      Argb first = picture.colours[source[s.first]];
      target[x] = s.weight == 0 ? first : blend(first, picture.colours[source[s.second]], s.weight);
    }
  }
  for (int y = 0; y < height; ++y) {
    const AxisSample& s = rows_[y];
    if (!changed(s.first) && !changed(s.second)) continue;
    if (!rows.empty() && rows.back().first + rows.back().count == y)
      ++rows.back().count;
    else
      rows.push_back(RowSpan{y, 1});
  }
}

void Scaler::writeRows(int first, int count, Argb* out, int pitch) const {
  for (int y = first; y < first + count && y < height_; ++y) {
    const AxisSample& s = rows_[y];
    Argb* target = out + static_cast<std::ptrdiff_t>(y - first) * pitch;
    const Argb* upper = &scaledRows_[static_cast<std::size_t>(s.first) * width_];
    if (s.weight == 0) {
      std::memcpy(target, upper, sizeof(Argb) * static_cast<std::size_t>(width_));
      continue;
    }
    const Argb* lower = &scaledRows_[static_cast<std::size_t>(s.second) * width_];
    for (int x = 0; x < width_; ++x) target[x] = blend(upper[x], lower[x], s.weight);
  }
}

}  // namespace platform::window
