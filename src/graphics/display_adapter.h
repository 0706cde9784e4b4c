// The display adapter: an in-memory model of the colour display that the
// program draws on (text cells, the 320x200 frame buffer, the colour
// registers, the hardware cursor). The program thread writes it through the
// operations below; a front end on another thread reads it. Every field is
// an atomic with relaxed order, and the change counter is published with
// release order, so readers see consistent pictures without locks.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace graphics {

inline constexpr int pixelWidth = 320;
inline constexpr int pixelHeight = 200;
inline constexpr int frameBufferSize = pixelWidth * pixelHeight;
inline constexpr int maxTextColumns = 80;
inline constexpr int textRowCount = 25;

inline constexpr std::uint8_t biosText80 = 0x03;
inline constexpr std::uint8_t biosGraphics256 = 0x13;

struct Rgb6 {
  std::uint8_t red = 0, green = 0, blue = 0;  // 0..63 each
  friend bool operator==(const Rgb6&, const Rgb6&) = default;
};

// Scan lines of the 8-line text cell; hidden when bit 5 of the first is set.
struct CursorShape {
  std::uint8_t firstLine = 6, lastLine = 7;
  bool hidden() const { return (firstLine & 0x20) != 0; }
  friend bool operator==(const CursorShape&, const CursorShape&) = default;
};
inline constexpr CursorShape hiddenCursor{0x20, 0};
inline constexpr CursorShape underlineCursor{7, 7};
inline constexpr CursorShape halfBlockCursor{4, 7};

// A consistent copy for a front end.
struct DisplaySnapshot {
  std::uint32_t version = 0;
  std::uint8_t biosMode = biosText80;
  int columns = 80;
  int rows = 25;
  // Character code and attribute, row after row, `columns` per row. In the
  // graphics mode these are the characters written into the picture (a
  // front end may show them as text).
  std::array<std::uint8_t, maxTextColumns * textRowCount> characters{};
  std::array<std::uint8_t, maxTextColumns * textRowCount> attributes{};
  std::array<std::uint8_t, frameBufferSize> pixels{};
  std::array<Rgb6, 256> palette{};
  std::array<std::uint8_t, 16> textPalette{};  // 6-bit rgbRGB values of the 16 text colours
  int cursorRow = 0, cursorColumn = 0;        // 0-based
  CursorShape cursorShape{};
};

// The 8-bit intensity of a 6-bit channel: v * 255 / 63, rounded.
constexpr std::uint8_t intensity8(std::uint8_t v6) {
  return static_cast<std::uint8_t>((v6 * 255 + 31) / 63);
}
// The colour of a text-palette value (the 6-bit rgbRGB form).
Rgb6 textPaletteColor(std::uint8_t value);

class DisplayAdapter {
 public:
  DisplayAdapter();

  // --- program thread ---
  std::uint8_t biosMode() const { return mode_.load(std::memory_order_relaxed); }
  int columns() const { return columns_.load(std::memory_order_relaxed); }
  int rows() const { return textRowCount; }

  // Sets the mode and clears its picture memory: blanks in attribute 7 for
  // text, attribute 0 for every pixel in 13h. The cursor goes home.
  void setMode(std::uint8_t biosMode);

  void setCursorPosition(int row, int column);  // 0-based
  int cursorRow() const { return cursorRow_.load(std::memory_order_relaxed); }
  int cursorColumn() const { return cursorColumn_.load(std::memory_order_relaxed); }
  void setCursorShape(CursorShape shape);
  CursorShape cursorShape() const;

  // Rows top..bottom, columns left..right (0-based, inclusive) move up by
  // `lines`; the vacated rows become blanks in `fill` (pixels in 13h).
  // lines = 0 blanks the whole rectangle.
  void scrollUp(int top, int left, int bottom, int right, int lines, std::uint8_t fill);

  // The character `count` times from the cursor, which does not move. In
  // 13h each is the 8x8 glyph: set pixels in `attribute`, the others 0.
  void writeCharacter(std::uint8_t ch, std::uint8_t attribute, int count);

  // Teletype output at the cursor: CR, LF, backspace act; every other code
  // is written as its glyph and the cursor advances, scrolling the whole
  // screen at the bottom. Text cells keep their attribute; in 13h glyphs are
  // drawn in attribute 15.
  void writeTeletype(std::uint8_t ch);

  // Direct text picture memory (B800h): one cell.
  void putCell(int row, int column, std::uint8_t ch, std::uint8_t attribute);
  std::uint8_t cellCharacter(int row, int column) const;
  std::uint8_t cellAttribute(int row, int column) const;

  void setTextPalette(const std::array<std::uint8_t, 16>& values, std::uint8_t overscan);
  void setPaletteRegister(int index, Rgb6 color);
  void setPaletteBlock(int first, int count, const Rgb6* colors);
  Rgb6 paletteRegister(int index) const;

  // Direct graphics picture memory (A000h). Writers call markChanged() once
  // after a batch of stores.
  void storePixel(int offset, std::uint8_t attribute) {
    pixels_[offset].store(attribute, std::memory_order_relaxed);
  }
  std::uint8_t pixel(int x, int y) const {
    return pixels_[y * pixelWidth + x].load(std::memory_order_relaxed);
  }
  void markChanged() {
    version_.store(version_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
  }

  // --- any thread ---
  std::uint32_t version() const { return version_.load(std::memory_order_acquire); }
  void snapshot(DisplaySnapshot& out) const;

 private:
  void drawGlyph(int row, int column, std::uint8_t ch, std::uint8_t attribute);

  std::atomic<std::uint8_t> mode_{biosText80};
  std::atomic<int> columns_{80};
  std::atomic<int> cursorRow_{0};
  std::atomic<int> cursorColumn_{0};
  std::atomic<std::uint16_t> cursorShape_{0x0607};
  std::array<std::atomic<std::uint8_t>, maxTextColumns * textRowCount> characters_;
  std::array<std::atomic<std::uint8_t>, maxTextColumns * textRowCount> attributes_;
  std::array<std::atomic<std::uint8_t>, frameBufferSize> pixels_;
  std::array<std::atomic<std::uint32_t>, 256> palette_;
  std::array<std::atomic<std::uint8_t>, 16> textPalette_;
  std::atomic<std::uint32_t> version_{0};
};

// The one display of the run. A plain global (not a function-local static)
// so that the drawing loop's calls cost no initialisation check.
extern DisplayAdapter theDisplay;
inline DisplayAdapter& display() { return theDisplay; }

}  // namespace graphics
