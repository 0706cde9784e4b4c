/*
 * Holds the screen model of a display adapter (character cells, 256-colour pixels, palettes and
 * cursor) and hands finished pictures to a front end. The drawing side changes the live arrays,
 * and each public change ends by counting itself through markChanged. publish copies the live
 * state into published_ under publishLock_, then makes its version visible. Readers on another
 * side ask for a picture through version or versionSince and fetch it with snapshot, so they never
 * touch the live arrays.
 */
#include "display_adapter.h"

#include <bit>
#include <cassert>
#include <cstring>

#include "font.h"

namespace graphics {

namespace {

// Each glyph line as eight pixel bytes (leftmost in the lowest byte), all
// ones where the font has a dot: a line is then drawn without a test per
// pixel, which matters because the status text is redrawn at every phase wrap.
constexpr std::array<std::uint64_t, 256> dotMasks = [] {
  // Bit 7 is the leftmost dot and goes to the lowest byte: 0xA0 sets bytes 0 and 2, giving
  // 0xFF00FF.
  std::array<std::uint64_t, 256> masks{};
  for (unsigned bits = 0; bits < 256; ++bits)
    for (int x = 0; x < 8; ++x)
      if (bits & (0x80u >> x)) masks[bits] |= std::uint64_t{0xFF} << (8 * x);
  return masks;
}();
static_assert(std::endian::native == std::endian::little, "a glyph line is stored as one 64-bit word");
}  // namespace

// Each channel has a bit worth 42 and a bit worth 21, so it takes 0, 21, 42 or 63. Value 20 (bits
// 4 and 2) gives red 42, green 21, blue 0.
Rgb6 textPaletteColor(std::uint8_t value) {
  auto channel = [value](int high, int low) {
    return static_cast<std::uint8_t>(((value >> high) & 1) * 42 + ((value >> low) & 1) * 21);
  };
  return Rgb6{channel(2, 5), channel(1, 4), channel(0, 3)};
}

DisplayAdapter::DisplayAdapter() {
  textPalette_ = standardTextPalette;
  pixels_.fill(0);
  characters_.fill(' ');
  attributes_.fill(0x07);
  // Constructed before any front end runs: the first copy needs no lock.
  copyPicture(published_);
}

// Clears the picture even when the mode stays the same; the palettes and the cursor shape are
// kept.
void DisplayAdapter::setMode(std::uint8_t biosMode) {
  mode_.store(biosMode, std::memory_order_relaxed);
  // 13h and the text modes 0 and 1 have 40 columns.
  columns_ = biosMode == biosGraphics256 || biosMode <= 1 ? 40 : 80;
  pixels_.fill(0);
  characters_.fill(' ');
  attributes_.fill(biosMode == biosGraphics256 ? 0 : 0x07);
  cursorRow_ = 0;
  cursorColumn_ = 0;
  markChanged();
}

void DisplayAdapter::setCursorPosition(int row, int column) {
  cursorRow_ = row;
  cursorColumn_ = column;
  markChanged();
}

void DisplayAdapter::setCursorShape(CursorShape shape) {
  cursorShape_ = shape;
  markChanged();
}

// Overwrites the whole 8x8 block, background included, so the previous glyph needs no erasing. It
// counts no change itself: the callers do that once for all their glyphs.
void DisplayAdapter::drawGlyph(int row, int column, std::uint8_t ch, std::uint8_t attribute) {
  const Glyph8x8& glyph = glyph8x8(ch);
  // Repeats the attribute in all eight bytes; the mask then keeps it at the dots and leaves 0
  // elsewhere.
  const std::uint64_t ink = attribute * std::uint64_t{0x0101010101010101};
  std::uint8_t* cell = &pixels_[row * 8 * pixelWidth + column * 8];
  for (int line = 0; line < 8; ++line) {
    std::uint64_t bytes = dotMasks[glyph[line]] & ink;
    std::memcpy(cell + line * pixelWidth, &bytes, sizeof bytes);
  }
}

void DisplayAdapter::scrollUp(int top, int left, int bottom, int right, int lines, std::uint8_t fill) {
  int height = bottom - top + 1;
  // Zero lines, or at least the window's height, blanks the whole window.
  if (lines <= 0 || lines >= height) lines = height;
  bool graphicsMode = biosMode() == biosGraphics256;
  // Top to bottom, so that each source row is read before it is overwritten.
  for (int row = top; row <= bottom; ++row) {
    int from = row + lines;
    for (int column = left; column <= right; ++column) {
      int to = cellIndex(row, column);
      if (from <= bottom) {
        characters_[to] = characters_[cellIndex(from, column)];
        attributes_[to] = attributes_[cellIndex(from, column)];
      } else {
        characters_[to] = ' ';
        attributes_[to] = fill;
      }
    }
    // The fill value serves here as a pixel colour, not as a text attribute.
    if (graphicsMode) {
      for (int line = 0; line < 8; ++line) {
        int y = row * 8 + line;
        for (int x = left * 8; x < (right + 1) * 8; ++x)
          pixels_[y * pixelWidth + x] = from <= bottom ? pixels_[(y + lines * 8) * pixelWidth + x] : fill;
      }
    }
  }
  markChanged();
}

// Repeats one character from the cursor without moving it. Runs wrap at the row's end but stop
// after the last row instead of scrolling.
void DisplayAdapter::writeCharacter(std::uint8_t ch, std::uint8_t attribute, int count) {
  int width = columns();
  int r = cursorRow(), c = cursorColumn();
  // A cursor beyond the row's end carries into later rows: column 85 of 80 becomes column 5 one
  // row down.
  if (c >= width) {
    r += c / width;
    c %= width;
  }
  bool graphicsMode = biosMode() == biosGraphics256;
  for (int i = 0; i < count && r < textRowCount; ++i) {
    characters_[cellIndex(r, c)] = ch;
    attributes_[cellIndex(r, c)] = attribute;
    if (graphicsMode) drawGlyph(r, c, ch, attribute);
    if (++c == width) {
      c = 0;
      ++r;
    }
  }
  markChanged();
}

// Neither uses nor moves the cursor, and does not wrap: the text must fit on its row, which is
// only asserted.
void DisplayAdapter::writeText(int row, int column, std::string_view text, std::uint8_t attribute) {
  assert(row >= 0 && row < textRowCount && column >= 0 &&
         column + static_cast<std::ptrdiff_t>(text.size()) <= columns_);
  bool graphicsMode = biosMode() == biosGraphics256;
  for (char c : text) {
    auto ch = static_cast<std::uint8_t>(c);
    characters_[cellIndex(row, column)] = ch;
    attributes_[cellIndex(row, column)] = attribute;
    if (graphicsMode) drawGlyph(row, column, ch, attribute);
    ++column;
  }
  markChanged();
}

// Works on local copies of the cursor and stores them once at the end, which also counts the
// change.
void DisplayAdapter::writeTeletype(std::uint8_t ch) {
  int row = cursorRow();
  int column = cursorColumn();
  int width = columns();
  bool graphicsMode = biosMode() == biosGraphics256;
  auto newLine = [&] {
    if (row == textRowCount - 1) {
      // Taken before the scroll, so the new bottom row continues the colour of the old one.
      std::uint8_t fill = graphicsMode ? 0 : attributes_[cellIndex(row, 0)];
      scrollUp(0, 0, textRowCount - 1, width - 1, 1, fill);
    } else {
      ++row;
    }
  };
  switch (ch) {
    case '\r': column = 0; break;
    case '\n': newLine(); break;
    case '\b':
      if (column > 0) --column;
      break;
    default: {
      // Text mode keeps the colour already in the cell; graphics mode has a fixed one.
      std::uint8_t attribute = graphicsMode ? 15 : attributes_[cellIndex(row, column)];
      characters_[cellIndex(row, column)] = ch;
      attributes_[cellIndex(row, column)] = attribute;
      if (graphicsMode) drawGlyph(row, column, ch, attribute);
      // Wraps as soon as the last column is filled, so a character in the bottom right corner
      // scrolls the screen at once.
      if (++column == width) {
        column = 0;
        newLine();
      }
    }
  }
  setCursorPosition(row, column);
}

void DisplayAdapter::putCell(int row, int column, std::uint8_t ch, std::uint8_t attribute) {
  assert(row >= 0 && row < textRowCount && column >= 0 && column < columns_);
  characters_[cellIndex(row, column)] = ch;
  attributes_[cellIndex(row, column)] = attribute;
  markChanged();
}

void DisplayAdapter::setTextPalette(const std::array<std::uint8_t, 16>& values) {
  textPalette_ = values;
  markChanged();
}

void DisplayAdapter::setPaletteRegister(int index, Rgb6 color) {
  palette_[index & 0xFF] = color;
  markChanged();
}

// Indices wrap at 256: ten colours from 250 fill 250..255 and then 0..3. `colors` must hold
// `count` entries.
void DisplayAdapter::setPaletteBlock(int first, int count, const Rgb6* colors) {
  for (int i = 0; i < count; ++i) palette_[(first + i) & 0xFF] = colors[i];
  markChanged();
}

// Takes no lock: `out` must be the caller's own, or published_ with publishLock_ held. Cells are
// packed by the current column count, so row 1 starts at index 40 in a 40-column mode.
void DisplayAdapter::copyPicture(DisplaySnapshot& out) const {
  out.version = changes_;
  out.biosMode = biosMode();
  out.columns = columns_;
  out.rows = textRowCount;
  for (int row = 0; row < textRowCount; ++row)
    for (int column = 0; column < out.columns; ++column) {
      out.characters[row * out.columns + column] = cellCharacter(row, column);
      out.attributes[row * out.columns + column] = cellAttribute(row, column);
    }
  out.pixels = pixels_;
  out.palette = palette_;
  out.textPalette = textPalette_;
  out.cursorRow = cursorRow_;
  out.cursorColumn = cursorColumn_;
  out.cursorShape = cursorShape_;
}

// Without `wait`, drawing is never held up by a reader that has the lock.
void DisplayAdapter::publish(bool wait) {
  std::unique_lock lock(publishLock_, std::defer_lock);
  if (wait) {
    lock.lock();
  } else if (!lock.try_lock()) {
    return;  // the front end is copying the last one: try again at the next change
  }
  // Cleared first: a request made while copying asks for the next picture.
  frameWanted_.store(false, std::memory_order_relaxed);
  if (publishedChanges_ == changes_) return;
  copyPicture(published_);
  publishedChanges_ = changes_;
  // Release pairs with the acquire loads in version and versionSince.
  publishedVersion_.store(changes_, std::memory_order_release);
  // Released before the listener runs, so that a listener calling snapshot does not block on this
  // lock.
  lock.unlock();
  if (ChangeListener listener = listener_.load(std::memory_order_acquire)) listener();
}

std::uint32_t DisplayAdapter::version() const {
  if (displayWrittenHere) return changes_;
  frameWanted_.store(true, std::memory_order_relaxed);
  return publishedVersion_.load(std::memory_order_acquire);
}

// Requests a new picture only once the published one has been shown; version requests one at every
// call.
std::uint32_t DisplayAdapter::versionSince(std::uint32_t shown) const {
  if (displayWrittenHere) return changes_;
  std::uint32_t waiting = publishedVersion_.load(std::memory_order_acquire);
  if (waiting != shown) return waiting;
  frameWanted_.store(true, std::memory_order_relaxed);
  // Read again, since a picture may have been published since the first load.
  return publishedVersion_.load(std::memory_order_acquire);
}

// The writing side gets the live state, unpublished changes included; others get the last
// published picture.
void DisplayAdapter::snapshot(DisplaySnapshot& out) const {
  if (displayWrittenHere) {
    copyPicture(out);
    return;
  }
  std::lock_guard lock(publishLock_);
  out = published_;
}

DisplayAdapter theDisplay;

}  // namespace graphics
