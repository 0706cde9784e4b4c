#include "display_adapter.h"

#include "font.h"

namespace graphics {

namespace {
constexpr std::array<std::uint8_t, 16> standardTextPalette{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                                           0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
constexpr std::uint32_t pack(Rgb6 c) { return c.red | (c.green << 8) | (c.blue << 16); }
constexpr Rgb6 unpack(std::uint32_t v) {
  return Rgb6{static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>((v >> 8) & 0xFF),
              static_cast<std::uint8_t>((v >> 16) & 0xFF)};
}
constexpr int cellIndex(int row, int column) { return row * maxTextColumns + column; }
}  // namespace

Rgb6 textPaletteColor(std::uint8_t value) {
  auto channel = [value](int high, int low) {
    return static_cast<std::uint8_t>(((value >> high) & 1) * 42 + ((value >> low) & 1) * 21);
  };
  return Rgb6{channel(2, 5), channel(1, 4), channel(0, 3)};
}

DisplayAdapter::DisplayAdapter() {
  for (auto& p : palette_) p.store(0, std::memory_order_relaxed);
  for (int i = 0; i < 16; ++i) textPalette_[i].store(standardTextPalette[i], std::memory_order_relaxed);
  for (auto& p : pixels_) p.store(0, std::memory_order_relaxed);
  for (int i = 0; i < maxTextColumns * textRowCount; ++i) {
    characters_[i].store(' ', std::memory_order_relaxed);
    attributes_[i].store(0x07, std::memory_order_relaxed);
  }
  markChanged();
}

void DisplayAdapter::setMode(std::uint8_t biosMode) {
  mode_.store(biosMode, std::memory_order_relaxed);
  // 13h and the text modes 0 and 1 have 40 columns.
  columns_.store(biosMode == biosGraphics256 || biosMode <= 1 ? 40 : 80, std::memory_order_relaxed);
  for (auto& p : pixels_) p.store(0, std::memory_order_relaxed);
  std::uint8_t blankAttribute = biosMode == biosGraphics256 ? 0 : 0x07;
  for (int i = 0; i < maxTextColumns * textRowCount; ++i) {
    characters_[i].store(' ', std::memory_order_relaxed);
    attributes_[i].store(blankAttribute, std::memory_order_relaxed);
  }
  cursorRow_.store(0, std::memory_order_relaxed);
  cursorColumn_.store(0, std::memory_order_relaxed);
  markChanged();
}

void DisplayAdapter::setCursorPosition(int row, int column) {
  cursorRow_.store(row, std::memory_order_relaxed);
  cursorColumn_.store(column, std::memory_order_relaxed);
  markChanged();
}

void DisplayAdapter::setCursorShape(CursorShape shape) {
  cursorShape_.store(static_cast<std::uint16_t>(shape.firstLine << 8 | shape.lastLine), std::memory_order_relaxed);
  markChanged();
}

CursorShape DisplayAdapter::cursorShape() const {
  std::uint16_t v = cursorShape_.load(std::memory_order_relaxed);
  return CursorShape{static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v & 0xFF)};
}

void DisplayAdapter::drawGlyph(int row, int column, std::uint8_t ch, std::uint8_t attribute) {
  const Glyph8x8& glyph = glyph8x8(ch);
  int base = row * 8 * pixelWidth + column * 8;
  for (int line = 0; line < 8; ++line) {
    unsigned bits = glyph[line];
    auto* row = &pixels_[base + line * pixelWidth];
    // Branch-free: the status text is redrawn at every phase wrap.
    for (int x = 0; x < 8; ++x)
      row[x].store(static_cast<std::uint8_t>(-((bits >> (7 - x)) & 1u) & attribute), std::memory_order_relaxed);
  }
}

void DisplayAdapter::scrollUp(int top, int left, int bottom, int right, int lines, std::uint8_t fill) {
  int height = bottom - top + 1;
  if (lines <= 0 || lines >= height) lines = height;
  bool graphicsMode = biosMode() == biosGraphics256;
  for (int row = top; row <= bottom; ++row) {
    int from = row + lines;
    for (int column = left; column <= right; ++column) {
      int to = cellIndex(row, column);
      if (from <= bottom) {
        characters_[to].store(characters_[cellIndex(from, column)].load(std::memory_order_relaxed),
                              std::memory_order_relaxed);
        attributes_[to].store(attributes_[cellIndex(from, column)].load(std::memory_order_relaxed),
                              std::memory_order_relaxed);
      } else {
        characters_[to].store(' ', std::memory_order_relaxed);
        attributes_[to].store(fill, std::memory_order_relaxed);
      }
    }
    if (graphicsMode) {
      for (int line = 0; line < 8; ++line) {
        int y = row * 8 + line;
        for (int x = left * 8; x < (right + 1) * 8; ++x) {
          std::uint8_t value = from <= bottom ? pixels_[(y + lines * 8) * pixelWidth + x].load(std::memory_order_relaxed)
                                              : fill;
          pixels_[y * pixelWidth + x].store(value, std::memory_order_relaxed);
        }
      }
    }
  }
  markChanged();
}

void DisplayAdapter::writeCharacter(std::uint8_t ch, std::uint8_t attribute, int count) {
  int row = cursorRow();
  int column = cursorColumn();
  int width = columns();
  bool graphicsMode = biosMode() == biosGraphics256;
  for (int i = 0; i < count; ++i) {
    int r = row + (column + i) / width;
    int c = (column + i) % width;
    if (r >= textRowCount) break;
    characters_[cellIndex(r, c)].store(ch, std::memory_order_relaxed);
    attributes_[cellIndex(r, c)].store(attribute, std::memory_order_relaxed);
    if (graphicsMode) drawGlyph(r, c, ch, attribute);
  }
  markChanged();
}

void DisplayAdapter::writeTeletype(std::uint8_t ch) {
  int row = cursorRow();
  int column = cursorColumn();
  int width = columns();
  bool graphicsMode = biosMode() == biosGraphics256;
  auto newLine = [&] {
    if (row == textRowCount - 1) {
      std::uint8_t fill = graphicsMode ? 0 : attributes_[cellIndex(row, 0)].load(std::memory_order_relaxed);
      scrollUp(0, 0, textRowCount - 1, width - 1, 1, fill);
    } else {
      ++row;
    }
  };
  switch (ch) {
    case '\r': column = 0; break;
    case '\n': newLine(); break;
    case '\b': if (column > 0) --column; break;
    default: {
      std::uint8_t attribute =
          graphicsMode ? 15 : attributes_[cellIndex(row, column)].load(std::memory_order_relaxed);
      characters_[cellIndex(row, column)].store(ch, std::memory_order_relaxed);
      attributes_[cellIndex(row, column)].store(attribute, std::memory_order_relaxed);
      if (graphicsMode) drawGlyph(row, column, ch, attribute);
      if (++column == width) {
        column = 0;
        newLine();
      }
    }
  }
  setCursorPosition(row, column);
}

void DisplayAdapter::putCell(int row, int column, std::uint8_t ch, std::uint8_t attribute) {
  characters_[cellIndex(row, column)].store(ch, std::memory_order_relaxed);
  attributes_[cellIndex(row, column)].store(attribute, std::memory_order_relaxed);
  markChanged();
}

std::uint8_t DisplayAdapter::cellCharacter(int row, int column) const {
  return characters_[cellIndex(row, column)].load(std::memory_order_relaxed);
}
std::uint8_t DisplayAdapter::cellAttribute(int row, int column) const {
  return attributes_[cellIndex(row, column)].load(std::memory_order_relaxed);
}

void DisplayAdapter::setTextPalette(const std::array<std::uint8_t, 16>& values, std::uint8_t) {
  for (int i = 0; i < 16; ++i) textPalette_[i].store(values[i], std::memory_order_relaxed);
  markChanged();
}

void DisplayAdapter::setPaletteRegister(int index, Rgb6 color) {
  palette_[index & 0xFF].store(pack(color), std::memory_order_relaxed);
  markChanged();
}

void DisplayAdapter::setPaletteBlock(int first, int count, const Rgb6* colors) {
  for (int i = 0; i < count; ++i) palette_[(first + i) & 0xFF].store(pack(colors[i]), std::memory_order_relaxed);
  markChanged();
}

Rgb6 DisplayAdapter::paletteRegister(int index) const {
  return unpack(palette_[index & 0xFF].load(std::memory_order_relaxed));
}

void DisplayAdapter::snapshot(DisplaySnapshot& out) const {
  out.version = version();
  out.biosMode = biosMode();
  out.columns = columns();
  out.rows = textRowCount;
  for (int row = 0; row < textRowCount; ++row)
    for (int column = 0; column < out.columns; ++column) {
      out.characters[row * out.columns + column] = cellCharacter(row, column);
      out.attributes[row * out.columns + column] = cellAttribute(row, column);
    }
  for (int i = 0; i < frameBufferSize; ++i) out.pixels[i] = pixels_[i].load(std::memory_order_relaxed);
  for (int i = 0; i < 256; ++i) out.palette[i] = paletteRegister(i);
  for (int i = 0; i < 16; ++i) out.textPalette[i] = textPalette_[i].load(std::memory_order_relaxed);
  out.cursorRow = cursorRow();
  out.cursorColumn = cursorColumn();
  out.cursorShape = cursorShape();
}

DisplayAdapter theDisplay;

}  // namespace graphics
