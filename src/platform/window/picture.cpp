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

void renderText(const graphics::DisplaySnapshot& display, BlinkPhase phase, Picture& out) {
  out.width = textPictureWidth;
  out.height = textPictureHeight;
  out.indices.resize(static_cast<std::size_t>(out.width) * out.height);
  for (int i = 0; i < 16; ++i) out.colours[i] = argb(graphics::textPaletteColor(display.textPalette[i]));
  std::fill(out.colours.begin() + 16, out.colours.end(), argb(0, 0, 0));

  int columns = std::clamp(display.columns, 1, graphics::maxTextColumns);
  int cellWidth = textPictureWidth / columns;
  int stretch = cellWidth / 8;  // 40 columns: every glyph pixel twice
  for (int row = 0; row < graphics::textRowCount; ++row) {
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
  }

  // The cursor: scan lines of the 8-line cell, each two lines of ours, in
  // the foreground colour of the cell under it.
  graphics::CursorShape shape = display.cursorShape;
  int first = shape.firstLine & 0x1F, last = std::min(shape.lastLine & 0x1F, 7);
  if (!phase.cursorOn || shape.hidden() || first > last) return;
  int row = display.cursorRow, column = display.cursorColumn;
  if (row < 0 || row >= graphics::textRowCount || column < 0 || column >= columns) return;
  std::uint8_t colour = display.attributes[row * display.columns + column] & 0x0F;
  for (int line = first * 2; line <= last * 2 + 1; ++line) {
    std::uint8_t* target = &out.indices[(row * 16 + line) * out.width + column * cellWidth];
    std::fill(target, target + cellWidth, colour);
  }
}

void renderGraphics(const graphics::DisplaySnapshot& display, Picture& out) {
  out.width = graphics::pixelWidth;
  out.height = graphics::pixelHeight;
  out.indices.assign(display.pixels.begin(), display.pixels.end());
  for (int i = 0; i < 256; ++i) out.colours[i] = argb(display.palette[i]);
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

void renderPicture(const graphics::DisplaySnapshot& display, BlinkPhase phase, Picture& out) {
  if (display.biosMode == graphics::biosGraphics256)
    renderGraphics(display, out);
  else
    renderText(display, phase, out);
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
  if (width <= 0 || height <= 0 || picture.width <= 0 || picture.height <= 0) return;
  if (picture.width != sourceWidth_ || width != width_) columns_ = scaleAxis(picture.width, width);
  if (picture.height != sourceHeight_ || height != height_) rows_ = scaleAxis(picture.height, height);
  sourceWidth_ = picture.width;
  sourceHeight_ = picture.height;
  width_ = width;
  height_ = height;
  scaledRows_.resize(static_cast<std::size_t>(width) * picture.height);

  for (int y = 0; y < picture.height; ++y) {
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
    Argb* target = out + static_cast<std::ptrdiff_t>(y) * pitch;
    const Argb* first = &scaledRows_[static_cast<std::size_t>(s.first) * width];
    if (s.weight == 0) {
      std::memcpy(target, first, sizeof(Argb) * static_cast<std::size_t>(width));
      continue;
    }
    const Argb* second = &scaledRows_[static_cast<std::size_t>(s.second) * width];
    for (int x = 0; x < width; ++x) target[x] = blend(first[x], second[x], s.weight);
  }
}

}  // namespace platform::window
