// The display adapter: an in-memory model of the colour display that the
// program draws on (text cells, the 320x200 frame buffer, the colour
// registers, the hardware cursor). The program thread writes it through the
// operations below, as plain memory: the drawing stores every pixel and
// every glyph line through here, and must not pay for atomics. A front end
// on another thread sees a copy instead, which the program thread hands over
// under a lock when the front end has asked for a frame (checked at each
// change) and before it waits for a key, and then tells the front end.
#pragma once

#include <array>
#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string_view>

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
  int cursorRow = 0, cursorColumn = 0;         // 0-based
  CursorShape cursorShape{};
};

// The 8-bit intensity of a 6-bit channel: v * 255 / 63, rounded.
constexpr std::uint8_t intensity8(std::uint8_t v6) { return static_cast<std::uint8_t>((v6 * 255 + 31) / 63); }
// The colour of a text-palette value (the 6-bit rgbRGB form).
Rgb6 textPaletteColor(std::uint8_t value);
// The attribute-controller values of the 16 text colours (rgbRGB form), as
// a text mode loads them.
inline constexpr std::array<std::uint8_t, 16> standardTextPalette{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                                                  0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

// Set on a thread once it has changed the display: that thread (the
// program's, or a test's) reads the display itself; any other gets the copy.
inline thread_local bool displayWrittenHere = false;

class DisplayAdapter {
 public:
  DisplayAdapter();

  // --- program thread ---
  std::uint8_t biosMode() const { return mode_.load(std::memory_order_relaxed); }  // also any thread
  int columns() const { return columns_; }
  int rows() const { return textRowCount; }

  // Sets the mode and clears its picture memory: blanks in attribute 7 for
  // text, attribute 0 for every pixel in 13h. The cursor goes home.
  void setMode(std::uint8_t biosMode);

  void setCursorPosition(int row, int column);  // 0-based
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  void setCursorShape(CursorShape shape);
  CursorShape cursorShape() const { return cursorShape_; }

  // Rows top..bottom, columns left..right (0-based, inclusive) move up by
  // `lines`; the vacated rows become blanks in `fill` (pixels in 13h).
  // lines = 0 blanks the whole rectangle.
  void scrollUp(int top, int left, int bottom, int right, int lines, std::uint8_t fill);

  // The character `count` times from the cursor, which does not move. In
  // 13h each is the 8x8 glyph: set pixels in `attribute`, the others 0.
  void writeCharacter(std::uint8_t ch, std::uint8_t attribute, int count);

  // The characters of `text` in the cells of one row from `column` on, each
  // as writeCharacter writes it; the cursor does not move. The text must fit
  // into the row.
  void writeText(int row, int column, std::string_view text, std::uint8_t attribute);

  // Teletype output at the cursor: CR, LF, backspace act; every other code
  // is written as its glyph and the cursor advances, scrolling the whole
  // screen at the bottom. Text cells keep their attribute; in 13h glyphs are
  // drawn in attribute 15.
  void writeTeletype(std::uint8_t ch);

  // Direct text picture memory (B800h): one cell.
  void putCell(int row, int column, std::uint8_t ch, std::uint8_t attribute);
  std::uint8_t cellCharacter(int row, int column) const { return characters_[cellIndex(row, column)]; }
  std::uint8_t cellAttribute(int row, int column) const { return attributes_[cellIndex(row, column)]; }

  void setTextPalette(const std::array<std::uint8_t, 16>& values);  // the model has no border
  void setPaletteRegister(int index, Rgb6 color);
  void setPaletteBlock(int first, int count, const Rgb6* colors);
  Rgb6 paletteRegister(int index) const { return palette_[index & 0xFF]; }

  // Direct graphics picture memory (A000h). Writers call markChanged() once
  // after a batch of stores. They clip first; the check is left out of
  // release builds, where the drawing stores every pixel through here.
  void storePixel(std::ptrdiff_t offset, std::uint8_t attribute) {
    assert(offset >= 0 && offset < frameBufferSize);
    pixels_[offset] = attribute;
  }
  std::uint8_t pixel(int x, int y) const { return pixels_[y * pixelWidth + x]; }
  void markChanged() {
    ++changes_;
    displayWrittenHere = true;
    if (frameWanted_.load(std::memory_order_relaxed)) [[unlikely]]
      publish(false);
  }

  // Hands a front end the picture it asked for; cheap when nobody asked.
  void publishIfWanted() {
    if (frameWanted_.load(std::memory_order_relaxed)) [[unlikely]]
      publish(false);
  }
  bool frameWanted() const { return frameWanted_.load(std::memory_order_relaxed); }
  // Before the program thread waits: the front end then has the picture as
  // it stands, whenever it asks during the wait.
  void publishPending() {
    if (publishedChanges_ != changes_) publish(true);
  }

  // --- any thread (front ends) ---
  // The number of the picture that snapshot() gives; asking for it also
  // asks the program thread for a fresh one. A front end asks when it is
  // ready to show a frame: a picture handed over earlier would be old by
  // then.
  std::uint32_t version() const;
  // The same for a front end that shows `shown`: asks only when no newer
  // picture waits, so that one handed over is taken before another is
  // asked for (else each frame would be the one handed over right after
  // the last, and the program would copy two a frame).
  std::uint32_t versionSince(std::uint32_t shown) const;
  // The picture handed over last; asks for nothing.
  void snapshot(DisplaySnapshot& out) const;

  // Called on the program thread each time it has handed a picture over:
  // at the first change after a request, and before a wait. A front end
  // that asks once a frame is thus woken at most about once a frame, and
  // sleeps while nothing changes. It must not block (the drawing loop calls
  // it); null for none.
  using ChangeListener = void (*)();
  void setChangeListener(ChangeListener listener) { listener_.store(listener, std::memory_order_release); }

 private:
  static constexpr int cellIndex(int row, int column) { return row * maxTextColumns + column; }
  void drawGlyph(int row, int column, std::uint8_t ch, std::uint8_t attribute);
  void copyPicture(DisplaySnapshot& out) const;
  void publish(bool wait);

  std::atomic<std::uint8_t> mode_{biosText80};
  int columns_ = 80;
  int cursorRow_ = 0;
  int cursorColumn_ = 0;
  CursorShape cursorShape_{};
  std::array<std::uint8_t, maxTextColumns * textRowCount> characters_;
  std::array<std::uint8_t, maxTextColumns * textRowCount> attributes_;
  std::array<std::uint8_t, frameBufferSize> pixels_;
  std::array<Rgb6, 256> palette_{};
  std::array<std::uint8_t, 16> textPalette_;
  std::uint32_t changes_ = 0;
  std::uint32_t publishedChanges_ = 0;

  // Shared with the front ends.
  mutable std::atomic<bool> frameWanted_{false};
  std::atomic<std::uint32_t> publishedVersion_{0};
  mutable std::mutex publishLock_;
  DisplaySnapshot published_;  // under publishLock_
  std::atomic<ChangeListener> listener_{nullptr};
};

// The one display of the run. A plain global (not a function-local static)
// so that the drawing loop's calls cost no initialisation check.
extern DisplayAdapter theDisplay;
inline DisplayAdapter& display() { return theDisplay; }

}  // namespace graphics
