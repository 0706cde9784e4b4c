// What the terminal shows of the display model: a grid of terminal cells
// made from a snapshot, and the escape sequences that turn one grid on the
// terminal into the next. Both are pure, so they are tested without a tty.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "graphics/display_adapter.h"
#include "platform/terminal/character_set.h"

namespace platform::terminal {

enum class ColorDepth { Ansi16, Indexed256, TrueColor };

// From the TERM and COLORTERM variables (either may be null).
ColorDepth detectColorDepth(const char* term, const char* colorTerm);

struct Rgb8 {
  std::uint8_t red = 0, green = 0, blue = 0;
  friend bool operator==(const Rgb8&, const Rgb8&) = default;
};
constexpr Rgb8 toRgb8(graphics::Rgb6 c) {
  return Rgb8{graphics::intensity8(c.red), graphics::intensity8(c.green), graphics::intensity8(c.blue)};
}

// A colour as the terminal is told it: 0xRRGGBB for TrueColor, an index of
// the 256-colour table for Indexed256, an ANSI colour 0..15 for Ansi16; or
// the terminal's own default colour.
inline constexpr std::uint32_t defaultColor = 0xFF000000u;
std::uint32_t terminalColor(Rgb8 color, ColorDepth depth);

struct Cell {
  char32_t character = U' ';
  std::uint32_t foreground = defaultColor;
  std::uint32_t background = defaultColor;
  bool blink = false;
  friend bool operator==(const Cell&, const Cell&) = default;
};

enum class CursorStyle { Hidden, Underline, Block };

struct Cursor {
  CursorStyle style = CursorStyle::Hidden;
  int row = 0, column = 0;  // 0-based terminal cell
  friend bool operator==(const Cursor&, const Cursor&) = default;
};

struct CellGrid {
  int columns = 0, rows = 0;
  ColorDepth depth = ColorDepth::TrueColor;
  std::vector<Cell> cells;  // row after row
  Cursor cursor;

  CellGrid() = default;
  // At most largestTerminal.
  CellGrid(int columns, int rows, ColorDepth depth);
  Cell& at(int row, int column) { return cells[static_cast<std::size_t>(row * columns + column)]; }
  const Cell& at(int row, int column) const { return cells[static_cast<std::size_t>(row * columns + column)]; }
};

struct TerminalSize {
  int columns = 80, rows = 25;
};
inline constexpr TerminalSize smallestTerminal{80, 25};
// More cells than any screen holds at a readable font; a terminal that
// claims more is drawn in this many, so that a grid stays a few MB.
inline constexpr TerminalSize largestTerminal{1024, 512};
TerminalSize boundedTerminalSize(TerminalSize size);

// How the 320x200 picture is laid out on the terminal: half blocks (one
// pixel wide, two high per cell) at full resolution where they fit, else
// braille (2x4 dots per cell), scaled down to fit when needed. Blocks (one
// coloured blank per cell, on the same cells) stand in for both where the
// terminal's character set has neither.
enum class PictureKind { TooSmall, Braille, HalfBlocks, Blocks };
struct PictureLayout {
  PictureKind kind = PictureKind::TooSmall;
  int columns = 0, rows = 0;  // terminal cells the picture takes
};
PictureLayout pictureLayout(TerminalSize size);

// A PC character as a cell shows it in this set: a blank for a control
// character, '?' for one the set lacks.
char32_t shownCharacter(std::uint8_t code, const CharacterSet& charset);

// The layout in a terminal with this character set: blocks where it has
// neither braille nor half blocks.
PictureLayout pictureLayout(TerminalSize size, const CharacterSet& charset);

// The grid for one snapshot, with only characters the set can show (others
// become '?'). A terminal smaller than smallestTerminal gets a notice
// instead. `blocks` draws the picture in coloured blanks in any set.
CellGrid renderDisplay(const graphics::DisplaySnapshot& snapshot, TerminalSize size, ColorDepth depth,
                       const CharacterSet& charset = CharacterSet::utf8(), bool blocks = false);

// renderDisplay for a snapshot that follows `previous`, where `grid` is
// what renderDisplay made of `previous` with the same size and options:
// only the rows whose pixels or text changed are rendered again. The
// grid's rows that may have changed are flagged in `changedRows`.
void updateDisplay(const graphics::DisplaySnapshot& snapshot, const graphics::DisplaySnapshot& previous,
                   TerminalSize size, ColorDepth depth, const CharacterSet& charset, bool blocks, CellGrid& grid,
                   std::vector<std::uint8_t>& changedRows);

// The bytes that change the terminal from `shown` to `next`, inside the
// synchronized-output bracket; empty when nothing changed. Without `shown`
// (first frame, after a resize) the screen is cleared and drawn whole.
// With `changedRows`, only the flagged rows are compared; the others must
// be equal.
std::string encodeFrame(const CellGrid* shown, const CellGrid& next, const CharacterSet& charset = CharacterSet::utf8(),
                        const std::vector<std::uint8_t>* changedRows = nullptr);

// The terminal's cells from one frame to the next: what is on the screen,
// and the snapshot it was made from, so that a frame renders and compares
// only the rows that changed.
class CellScreen {
 public:
  CellScreen();

  // The bytes that show this snapshot.
  std::string frame(const graphics::DisplaySnapshot& snapshot, TerminalSize size, ColorDepth depth,
                    const CharacterSet& charset, bool blocks);
  // The bytes that show a grid made some other way.
  std::string show(CellGrid grid, const CharacterSet& charset);
  // The screen is not known any more (cleared, resized): the next frame is drawn whole.
  void reset() { shown_.reset(); }
  const CellGrid* shown() const { return shown_ ? &*shown_ : nullptr; }

 private:
  std::optional<CellGrid> shown_;
  bool fromSnapshot_ = false;  // shown_ is what renderDisplay made of previous_
  std::unique_ptr<graphics::DisplaySnapshot> previous_;
  std::vector<std::uint8_t> changedRows_;
  // The grid shown before shown_, kept for its storage; when `behind_`, it
  // differs from shown_ only in changedRows_.
  CellGrid next_;
  bool behind_ = false;
};

}  // namespace platform::terminal
