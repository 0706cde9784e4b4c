#include "screen_render.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "graphics/pc_charset.h"

namespace platform::terminal {

namespace {

using graphics::DisplaySnapshot;

// The 16 ANSI colours as VGA shows them; ANSI counts red, green, blue from
// bit 0 up, the PC blue, green, red.
// clang-format off
constexpr std::array<Rgb8, 16> ansiColors{{{0, 0, 0},       {170, 0, 0},     {0, 170, 0},     {170, 85, 0},
                                           {0, 0, 170},     {170, 0, 170},   {0, 170, 170},   {170, 170, 170},
                                           {85, 85, 85},    {255, 85, 85},   {85, 255, 85},   {255, 255, 85},
                                           {85, 85, 255},   {255, 85, 255},  {85, 255, 255},  {255, 255, 255}}};
// clang-format on

constexpr std::array<int, 6> cubeLevels{0, 95, 135, 175, 215, 255};

int distance(Rgb8 a, Rgb8 b) {
  int dr = a.red - b.red, dg = a.green - b.green, db = a.blue - b.blue;
  return dr * dr + dg * dg + db * db;
}

int nearestCubeLevel(int value) {
  int best = 0;
  for (int i = 1; i < 6; ++i)
    if (std::abs(cubeLevels[i] - value) < std::abs(cubeLevels[best] - value)) best = i;
  return best;
}

// The 256-colour table's cube and grey ramp; its first 16 entries are left
// out because every terminal sets them its own way.
std::uint32_t nearestIndexed(Rgb8 c) {
  int r = nearestCubeLevel(c.red), g = nearestCubeLevel(c.green), b = nearestCubeLevel(c.blue);
  Rgb8 cube{static_cast<std::uint8_t>(cubeLevels[r]), static_cast<std::uint8_t>(cubeLevels[g]),
            static_cast<std::uint8_t>(cubeLevels[b])};
  int cubeIndex = 16 + 36 * r + 6 * g + b;
  int average = (c.red + c.green + c.blue) / 3;
  int grey = std::clamp((average - 3) / 10, 0, 23);
  std::uint8_t greyValue = static_cast<std::uint8_t>(8 + 10 * grey);
  if (distance(c, Rgb8{greyValue, greyValue, greyValue}) < distance(c, cube))
    return static_cast<std::uint32_t>(232 + grey);
  return static_cast<std::uint32_t>(cubeIndex);
}

std::uint32_t nearestAnsi(Rgb8 c) {
  int best = 0;
  for (int i = 1; i < 16; ++i)
    if (distance(c, ansiColors[i]) < distance(c, ansiColors[best])) best = i;
  return static_cast<std::uint32_t>(best);
}

bool containsAny(const char* text, std::initializer_list<std::string_view> words) {
  if (!text) return false;
  std::string_view value(text);
  for (std::string_view word : words)
    if (value.find(word) != std::string_view::npos) return true;
  return false;
}

CursorStyle cursorStyle(graphics::CursorShape shape) {
  if (shape.hidden()) return CursorStyle::Hidden;
  int height = (shape.lastLine & 0x1F) - (shape.firstLine & 0x1F) + 1;
  return height <= 2 ? CursorStyle::Underline : CursorStyle::Block;
}

// Which rows of a snapshot differ from those of the one before: pixel rows,
// and text rows by character or attribute.
struct RowChanges {
  std::array<bool, graphics::pixelHeight> pixelRows{};
  std::array<bool, graphics::textRowCount> textRows{};
};

RowChanges rowChanges(const DisplaySnapshot& snapshot, const DisplaySnapshot& previous) {
  RowChanges changes;
  constexpr std::size_t width = graphics::pixelWidth;
  for (std::size_t y = 0; y < graphics::pixelHeight; ++y)
    changes.pixelRows[y] = std::memcmp(&snapshot.pixels[y * width], &previous.pixels[y * width], width) != 0;
  const std::size_t columns = static_cast<std::size_t>(snapshot.columns);
  for (std::size_t row = 0; row < graphics::textRowCount; ++row) {
    const std::size_t at = row * columns;
    changes.textRows[row] = std::memcmp(&snapshot.characters[at], &previous.characters[at], columns) != 0 ||
                            std::memcmp(&snapshot.attributes[at], &previous.attributes[at], columns) != 0;
  }
  return changes;
}

// The text screen is centred in a larger terminal, on black all round as
// a monitor shows it. With `changes`, only the rows that changed are
// rendered, and flagged in `renderedRows`; the others are left as they are
// in `grid`.
void renderText(const DisplaySnapshot& snapshot, const CharacterSet& charset, CellGrid& grid,
                const RowChanges* changes = nullptr, std::vector<std::uint8_t>* renderedRows = nullptr) {
  std::array<std::uint32_t, 16> colors{};
  for (int i = 0; i < 16; ++i)
    colors[i] = terminalColor(toRgb8(graphics::textPaletteColor(snapshot.textPalette[i])), grid.depth);
  int columns = std::min(snapshot.columns, grid.columns);
  int rows = std::min(snapshot.rows, grid.rows);
  const int left = (grid.columns - columns) / 2, top = (grid.rows - rows) / 2;
  if (!changes && (columns < grid.columns || rows < grid.rows)) {
    const std::uint32_t black = terminalColor(Rgb8{0, 0, 0}, grid.depth);
    for (Cell& cell : grid.cells) cell = Cell{U' ', black, black, false};
  }
  for (int row = 0; row < rows; ++row) {
    if (changes && !changes->textRows[static_cast<std::size_t>(row)]) continue;
    if (renderedRows) (*renderedRows)[static_cast<std::size_t>(top + row)] = 1;
    for (int column = 0; column < columns; ++column) {
      std::size_t index = static_cast<std::size_t>(row * snapshot.columns + column);
      std::uint8_t attribute = snapshot.attributes[index];
      Cell& cell = grid.at(top + row, left + column);
      cell.character = shownCharacter(snapshot.characters[index], charset);
      cell.foreground = colors[attribute & 0x0F];
      cell.background = colors[(attribute >> 4) & 0x07];
      cell.blink = (attribute & 0x80) != 0;
    }
  }
  Cursor cursor{cursorStyle(snapshot.cursorShape), top + snapshot.cursorRow, left + snapshot.cursorColumn};
  if (snapshot.cursorRow < 0 || snapshot.cursorRow >= rows || snapshot.cursorColumn < 0 ||
      snapshot.cursorColumn >= columns)
    cursor.style = CursorStyle::Hidden;
  grid.cursor = cursor;
}

bool textRowInUse(const DisplaySnapshot& snapshot, int row) {
  for (int column = 0; column < snapshot.columns; ++column) {
    std::uint8_t ch = snapshot.characters[static_cast<std::size_t>(row * snapshot.columns + column)];
    if (ch != ' ' && ch != 0) return true;
  }
  return false;
}

constexpr char32_t upperHalfBlock = U'\u2580';
constexpr char32_t brailleBlank = U'\u2800';

// The most frequent non-zero attribute among the pixels of a cell.
class AttributeCount {
 public:
  void add(std::uint8_t attribute) {
    if (attribute == 0) return;
    for (int i = 0; i < used_; ++i)
      if (attributes_[i] == attribute) {
        ++counts_[i];
        return;
      }
    if (used_ < static_cast<int>(attributes_.size())) {
      attributes_[used_] = attribute;
      counts_[used_++] = 1;
    }
  }
  std::uint8_t mostFrequent() const {
    int best = -1;
    for (int i = 0; i < used_; ++i)
      if (best < 0 || counts_[i] > counts_[best]) best = i;
    return best < 0 ? 0 : attributes_[best];
  }

 private:
  std::array<std::uint8_t, 64> attributes_{};
  std::array<int, 64> counts_{};
  int used_ = 0;
};

// One snapshot's picture as cells: the colours, how the cells' dots share
// out the pixels, and which text rows are shown as text.
class PictureCells {
 public:
  PictureCells(const DisplaySnapshot& snapshot, const PictureLayout& layout, ColorDepth depth)
      : snapshot_(snapshot), layout_(layout) {
    for (int i = 0; i < 256; ++i) colors_[i] = terminalColor(toRgb8(snapshot.palette[i]), depth);
    background_ = colors_[0];
    // Dots per cell: a half block is one pixel over another, a braille cell
    // 2x4 dots, a block one coloured blank.
    if (layout.kind == PictureKind::HalfBlocks) dotsDownPerCell_ = 2;
    if (layout.kind == PictureKind::Braille) dotsAcrossPerCell_ = 2, dotsDownPerCell_ = 4;
    const int dotsAcross = layout.columns * dotsAcrossPerCell_;
    const int dotsDown = layout.rows * dotsDownPerCell_;
    // Dot d covers the pixels from firstPixel(d) up to firstPixel(d + 1):
    // the dots share out the pixels, so no pixel is left out when scaling
    // down. Looked up, not divided: every dot of every frame asks. A picture
    // has at most one dot per pixel.
    for (int dot = 0; dot <= std::min(dotsAcross, graphics::pixelWidth); ++dot)
      firstX_[static_cast<std::size_t>(dot)] = dot * graphics::pixelWidth / dotsAcross;
    for (int dot = 0; dot <= std::min(dotsDown, graphics::pixelHeight); ++dot)
      firstY_[static_cast<std::size_t>(dot)] = dot * graphics::pixelHeight / dotsDown;
    // The glyph pixels of text rows are shown as text, never as dots: a
    // scaled cell row that reaches into a text row leaves those pixels out.
    for (int textRow = 0; textRow < graphics::textRowCount; ++textRow)
      inUse_[static_cast<std::size_t>(textRow)] = textRowInUse(snapshot, textRow);
  }

  // The first pixel row of the cell row's band, and the first after it.
  int topOf(int row) const { return firstPixelY(row * dotsDownPerCell_); }
  int bottomOf(int row) const { return firstPixelY((row + 1) * dotsDownPerCell_); }
  bool textInUse(int textRow) const { return inUse_[static_cast<std::size_t>(textRow)]; }

  // A cell row shows what its pixels and the text rows they lie in hold.
  static bool bandChanged(const RowChanges& changes, int top, int bottom) {
    for (int y = top; y < bottom; ++y)
      if (changes.pixelRows[static_cast<std::size_t>(y)]) return true;
    for (int textRow = top / 8; textRow <= (bottom - 1) / 8; ++textRow)
      if (changes.textRows[static_cast<std::size_t>(textRow)]) return true;
    return false;
  }

  // Text over the picture is shown as text, on the first terminal row of
  // its band, one terminal column per character so it reads as written.
  void renderTextRow(int row, int textRow, const CharacterSet& charset, CellGrid& grid) const {
    for (int column = 0; column < layout_.columns; ++column) {
      Cell& cell = grid.at(row, column);
      cell.character = U' ';
      cell.background = background_;
      cell.foreground = background_;
      if (column >= snapshot_.columns) continue;
      std::size_t index = static_cast<std::size_t>(textRow * snapshot_.columns + column);
      cell.character = shownCharacter(snapshot_.characters[index], charset);
      if (cell.character != U' ') cell.foreground = colors_[snapshot_.attributes[index]];
    }
  }

  // One cell of the picture, its band's pixels from `top` up to `bottom`.
  void renderPictureCell(int row, int column, int top, int bottom, Cell& cell) const {
    cell.character = U' ';
    cell.foreground = cell.background = background_;
    // Most cells of a figure are empty: one look at their pixels first.
    const int left = firstPixelX(column * dotsAcrossPerCell_), right = firstPixelX((column + 1) * dotsAcrossPerCell_);
    std::uint8_t any = 0;
    for (int y = top; y < bottom; ++y) {
      if (textPixelRow(y)) continue;
      for (int x = left; x < right; ++x) any |= pixelAt(x, y);
    }
    if (any == 0) return;
    if (layout_.kind == PictureKind::HalfBlocks)
      halfBlockCell(row, column, cell);
    else if (layout_.kind == PictureKind::Blocks)
      blockCell(row, column, cell);
    else
      brailleCell(row, column, cell);
  }

 private:
  std::uint8_t pixelAt(int x, int y) const {
    return snapshot_.pixels[static_cast<std::size_t>(y * graphics::pixelWidth + x)];
  }
  int firstPixelX(int dot) const { return firstX_[static_cast<std::size_t>(dot)]; }
  int firstPixelY(int dot) const { return firstY_[static_cast<std::size_t>(dot)]; }
  bool textPixelRow(int y) const { return inUse_[static_cast<std::size_t>(y / 8)]; }

  // What one dot shows: its most frequent non-zero attribute, 0 for none.
  bool dotAttribute(int dotX, int dotY, AttributeCount& count) const {
    bool set = false;
    for (int y = firstPixelY(dotY); y < firstPixelY(dotY + 1); ++y) {
      if (textPixelRow(y)) continue;
      for (int x = firstPixelX(dotX); x < firstPixelX(dotX + 1); ++x) {
        std::uint8_t value = pixelAt(x, y);
        if (value != 0) {
          set = true;
          count.add(value);
        }
      }
    }
    return set;
  }

  void halfBlockCell(int row, int column, Cell& cell) const {
    AttributeCount upper, lower;
    dotAttribute(column, row * 2, upper);
    dotAttribute(column, row * 2 + 1, lower);
    cell.foreground = colors_[upper.mostFrequent()];
    cell.background = colors_[lower.mostFrequent()];
    if (cell.foreground != cell.background) cell.character = upperHalfBlock;
  }

  void blockCell(int row, int column, Cell& cell) const {
    AttributeCount count;
    if (dotAttribute(column, row, count)) cell.background = colors_[count.mostFrequent()];
    cell.foreground = cell.background;
  }

  void brailleCell(int row, int column, Cell& cell) const {
    // Braille dot bits: left column 0x01, 0x02, 0x04, 0x40 from the top,
    // right column 0x08, 0x10, 0x20, 0x80.
    constexpr std::uint8_t dotBit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
    unsigned bits = 0;
    AttributeCount count;
    for (int dy = 0; dy < 4; ++dy)
      for (int dx = 0; dx < 2; ++dx)
        if (dotAttribute(column * 2 + dx, row * 4 + dy, count)) bits |= dotBit[dy][dx];
    if (bits != 0) {
      cell.character = brailleBlank + bits;
      cell.foreground = colors_[count.mostFrequent()];
    }
  }

  const DisplaySnapshot& snapshot_;
  const PictureLayout& layout_;
  std::array<std::uint32_t, 256> colors_{};
  std::uint32_t background_ = 0;
  int dotsAcrossPerCell_ = 1, dotsDownPerCell_ = 1;
  std::array<int, graphics::pixelWidth + 1> firstX_{};
  std::array<int, graphics::pixelHeight + 1> firstY_{};
  std::array<bool, graphics::textRowCount> inUse_{};
};

// Renders the picture's cell rows; with `changes`, only those whose pixels
// or text changed, flagged in `renderedRows` (the others are left as they
// are in `grid`).
void renderGraphics(const DisplaySnapshot& snapshot, const PictureLayout& layout, const CharacterSet& charset,
                    CellGrid& grid, const RowChanges* changes = nullptr,
                    std::vector<std::uint8_t>* renderedRows = nullptr) {
  const PictureCells picture(snapshot, layout, grid.depth);
  int lastTextRow = -1;
  for (int row = 0; row < layout.rows; ++row) {
    const int top = picture.topOf(row), bottom = picture.bottomOf(row);
    const int textRow = top / 8;
    const bool shownAsText = picture.textInUse(textRow) && textRow != lastTextRow;
    if (shownAsText) lastTextRow = textRow;
    if (changes && !PictureCells::bandChanged(*changes, top, bottom)) continue;
    if (renderedRows) (*renderedRows)[static_cast<std::size_t>(row)] = 1;
    if (shownAsText) {
      picture.renderTextRow(row, textRow, charset, grid);
      continue;
    }
    for (int column = 0; column < layout.columns; ++column)
      picture.renderPictureCell(row, column, top, bottom, grid.at(row, column));
  }
}

// The words of `text` in lines of at most `columns`; empty when a word is
// longer than that or the lines are more than `rows`.
std::vector<std::string> wrapWords(std::string_view text, int columns, int rows) {
  std::vector<std::string> lines;
  std::string line;
  while (!text.empty()) {
    std::size_t space = text.find(' ');
    std::string_view word = text.substr(0, space);
    text = space == std::string_view::npos ? std::string_view{} : text.substr(space + 1);
    if (static_cast<int>(word.size()) > columns) return {};
    if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > columns) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty()) lines.push_back(line);
  if (static_cast<int>(lines.size()) > rows) return {};
  return lines;
}

// The longest of the notices that fits whole, word-wrapped and centred; the
// shortest are for terminals too small for a sentence.
void renderNotice(TerminalSize size, CellGrid& grid) {
  char sentence[160];
  std::snprintf(sentence, sizeof sentence, "This terminal is %dx%d. Please make it at least %dx%d to see the screen.",
                size.columns, size.rows, smallestTerminal.columns, smallestTerminal.rows);
  char shorter[64], needs[32], bare[32], split[32];
  std::snprintf(shorter, sizeof shorter, "Please make the terminal at least %dx%d.", smallestTerminal.columns,
                smallestTerminal.rows);
  std::snprintf(needs, sizeof needs, "Needs %dx%d", smallestTerminal.columns, smallestTerminal.rows);
  std::snprintf(bare, sizeof bare, "%dx%d", smallestTerminal.columns, smallestTerminal.rows);
  std::snprintf(split, sizeof split, "%dx %d", smallestTerminal.columns, smallestTerminal.rows);
  std::vector<std::string> lines;
  for (const char* text : std::initializer_list<const char*>{sentence, shorter, needs, bare, split, "!"}) {
    lines = wrapWords(text, grid.columns, grid.rows);
    if (!lines.empty()) break;
  }
  int top = (grid.rows - static_cast<int>(lines.size())) / 2;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    int width = static_cast<int>(lines[i].size());
    int left = (grid.columns - width) / 2;
    for (int k = 0; k < width; ++k)
      grid.at(top + static_cast<int>(i), left + k).character = static_cast<unsigned char>(lines[i][k]);
  }
}

void appendColor(std::string& out, std::uint32_t color, bool foreground, ColorDepth depth) {
  if (color == defaultColor) return;
  char buffer[32];
  switch (depth) {
    case ColorDepth::TrueColor:
      std::snprintf(buffer, sizeof buffer, ";%d;2;%u;%u;%u", foreground ? 38 : 48, (color >> 16) & 0xFF,
                    (color >> 8) & 0xFF, color & 0xFF);
      break;
    case ColorDepth::Indexed256: std::snprintf(buffer, sizeof buffer, ";%d;5;%u", foreground ? 38 : 48, color); break;
    case ColorDepth::Ansi16:
      if (color < 8)
        std::snprintf(buffer, sizeof buffer, ";%u", (foreground ? 30 : 40) + color);
      else
        std::snprintf(buffer, sizeof buffer, ";%u", (foreground ? 90 : 100) + color - 8);
      break;
  }
  out += buffer;
}

void appendMove(std::string& out, int row, int column) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "\x1b[%d;%dH", row + 1, column + 1);
  out += buffer;
}

}  // namespace

char32_t shownCharacter(std::uint8_t code, const CharacterSet& charset) {
  char32_t ch = graphics::pcToUnicode(code);
  // A control character would act on the terminal instead of showing.
  if (ch < 0x20 || (ch >= 0x7F && ch < 0xA0)) return U' ';
  return charset.canShow(ch) ? ch : U'?';
}

ColorDepth detectColorDepth(const char* term, const char* colorTerm) {
  if (containsAny(colorTerm, {"truecolor", "24bit"})) return ColorDepth::TrueColor;
  if (containsAny(term, {"256color", "direct"})) return ColorDepth::Indexed256;
  return ColorDepth::Ansi16;
}

std::uint32_t terminalColor(Rgb8 color, ColorDepth depth) {
  switch (depth) {
    case ColorDepth::TrueColor:
      return static_cast<std::uint32_t>(color.red) << 16 | static_cast<std::uint32_t>(color.green) << 8 | color.blue;
    case ColorDepth::Indexed256: return nearestIndexed(color);
    case ColorDepth::Ansi16: return nearestAnsi(color);
  }
  return defaultColor;
}

TerminalSize boundedTerminalSize(TerminalSize size) {
  return {std::clamp(size.columns, 0, largestTerminal.columns), std::clamp(size.rows, 0, largestTerminal.rows)};
}

CellGrid::CellGrid(int c, int r, ColorDepth d)
    : columns(std::clamp(c, 0, largestTerminal.columns)),
      rows(std::clamp(r, 0, largestTerminal.rows)),
      depth(d),
      cells(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows)) {}

PictureLayout pictureLayout(TerminalSize size) {
  if (size.columns < smallestTerminal.columns || size.rows < smallestTerminal.rows) return {};
  constexpr int width = graphics::pixelWidth, height = graphics::pixelHeight;
  if (size.columns >= width && size.rows >= height / 2) return {PictureKind::HalfBlocks, width, height / 2};
  // Braille dots are about square, so keep the picture's 8:5 shape: as
  // many columns as fit, and 5/16 as many rows (2 dots across, 4 down).
  int columns = std::min(size.columns, width / 2);
  int rows = std::min(size.rows, height / 4);
  if (columns * 5 > rows * 16)
    columns = rows * 16 / 5;
  else
    rows = std::max(1, (columns * 5 + 8) / 16);
  return {PictureKind::Braille, columns, rows};
}

PictureLayout pictureLayout(TerminalSize size, const CharacterSet& charset) {
  PictureLayout layout = pictureLayout(size);
  if ((layout.kind == PictureKind::Braille && !charset.canShow(U'\u28FF')) ||
      (layout.kind == PictureKind::HalfBlocks && !charset.canShow(upperHalfBlock)))
    layout.kind = PictureKind::Blocks;
  return layout;
}

CellGrid renderDisplay(const DisplaySnapshot& snapshot, TerminalSize size, ColorDepth depth,
                       const CharacterSet& charset, bool blocks) {
  CellGrid grid(std::max(size.columns, 0), std::max(size.rows, 0), depth);
  PictureLayout layout = pictureLayout(size, charset);
  if (blocks && layout.kind != PictureKind::TooSmall) layout.kind = PictureKind::Blocks;
  if (layout.kind == PictureKind::TooSmall) {
    renderNotice(size, grid);
  } else if (snapshot.biosMode == graphics::biosGraphics256) {
    renderGraphics(snapshot, layout, charset, grid);
  } else {
    renderText(snapshot, charset, grid);
  }
  return grid;
}

void updateDisplay(const DisplaySnapshot& snapshot, const DisplaySnapshot& previous, TerminalSize size,
                   ColorDepth depth, const CharacterSet& charset, bool blocks, CellGrid& grid,
                   std::vector<std::uint8_t>& changedRows) {
  PictureLayout layout = pictureLayout(size, charset);
  if (blocks && layout.kind != PictureKind::TooSmall) layout.kind = PictureKind::Blocks;
  const bool sameKind = snapshot.biosMode == previous.biosMode && snapshot.columns == previous.columns &&
                        snapshot.rows == previous.rows && grid.columns == size.columns && grid.rows == size.rows &&
                        grid.depth == depth && layout.kind != PictureKind::TooSmall;
  const bool graphics = snapshot.biosMode == graphics::biosGraphics256;
  // A colour change reaches every row.
  const bool samePalette =
      graphics ? snapshot.palette == previous.palette : snapshot.textPalette == previous.textPalette;
  if (!sameKind || !samePalette) {
    grid = renderDisplay(snapshot, size, depth, charset, blocks);
    changedRows.assign(static_cast<std::size_t>(std::max(grid.rows, 0)), 1);
    return;
  }
  changedRows.assign(static_cast<std::size_t>(grid.rows), 0);
  const RowChanges changes = rowChanges(snapshot, previous);
  if (graphics)
    renderGraphics(snapshot, layout, charset, grid, &changes, &changedRows);
  else
    renderText(snapshot, charset, grid, &changes, &changedRows);
}

std::string encodeFrame(const CellGrid* shown, const CellGrid& next, const CharacterSet& charset,
                        const std::vector<std::uint8_t>* changedRows) {
  const bool full = !shown || shown->columns != next.columns || shown->rows != next.rows || shown->depth != next.depth;
  const Cell blank{};
  std::string cells;
  // Pen and position are not trusted from one frame to the next.
  bool penKnown = false;
  Cell pen;
  int cursorRow = -1, cursorColumn = -1;
  if (full) {
    cells = "\x1b[0m\x1b[H\x1b[2J";
    penKnown = true;
    pen = blank;
    cursorRow = cursorColumn = 0;
  }
  if (changedRows && changedRows->size() != static_cast<std::size_t>(next.rows)) changedRows = nullptr;
  for (int row = 0; row < next.rows; ++row) {
    if (!full && changedRows && !(*changedRows)[static_cast<std::size_t>(row)]) continue;
    for (int column = 0; column < next.columns; ++column) {
      const Cell& cell = next.at(row, column);
      const Cell& before = full ? blank : shown->at(row, column);
      if (cell == before) continue;
      if (row != cursorRow || column != cursorColumn) {
        appendMove(cells, row, column);
        cursorRow = row;
        cursorColumn = column;
      }
      if (!penKnown || pen.foreground != cell.foreground || pen.background != cell.background ||
          pen.blink != cell.blink) {
        cells += "\x1b[0";
        if (cell.blink) cells += ";5";
        appendColor(cells, cell.foreground, true, next.depth);
        appendColor(cells, cell.background, false, next.depth);
        cells += 'm';
        pen = cell;
        penKnown = true;
      }
      charset.append(cells, cell.character);
      // At the last column the terminal's position is left undecided.
      if (++cursorColumn >= next.columns) cursorRow = cursorColumn = -1;
    }
  }

  const bool wasVisible = !full && shown->cursor.style != CursorStyle::Hidden;
  const bool visible = next.cursor.style != CursorStyle::Hidden;
  std::string out;
  bool hiddenNow = !wasVisible;
  if (full) {
    out += "\x1b[?25l";
    hiddenNow = true;
  } else if (!cells.empty() && wasVisible) {
    // Out of the way while cells are drawn.
    out += "\x1b[?25l";
    hiddenNow = true;
  }
  out += cells;
  if (visible) {
    bool moved =
        !cells.empty() || full || shown->cursor.row != next.cursor.row || shown->cursor.column != next.cursor.column;
    if (moved || hiddenNow) appendMove(out, next.cursor.row, next.cursor.column);
    if (full || shown->cursor.style != next.cursor.style)
      out += next.cursor.style == CursorStyle::Underline ? "\x1b[3 q" : "\x1b[1 q";
    if (hiddenNow) out += "\x1b[?25h";
  } else if (!hiddenNow) {
    out += "\x1b[?25l";
  }
  if (out.empty()) return out;
  return "\x1b[?2026h" + out + "\x1b[?2026l";
}

CellScreen::CellScreen() : previous_(std::make_unique<DisplaySnapshot>()) {}

std::string CellScreen::frame(const DisplaySnapshot& snapshot, TerminalSize size, ColorDepth depth,
                              const CharacterSet& charset, bool blocks) {
  if (!shown_ || !fromSnapshot_) {
    std::string bytes = show(renderDisplay(snapshot, size, depth, charset, blocks), charset);
    *previous_ = snapshot;
    fromSnapshot_ = true;
    return bytes;
  }
  if (behind_ && next_.columns == shown_->columns && next_.rows == shown_->rows) {
    for (int row = 0; row < shown_->rows; ++row)
      if (changedRows_[static_cast<std::size_t>(row)])
        std::copy_n(&shown_->at(row, 0), shown_->columns, &next_.at(row, 0));
    next_.depth = shown_->depth;
    next_.cursor = shown_->cursor;
  } else {
    next_ = *shown_;
  }
  updateDisplay(snapshot, *previous_, size, depth, charset, blocks, next_, changedRows_);
  std::string bytes = encodeFrame(&*shown_, next_, charset, &changedRows_);
  std::swap(*shown_, next_);
  behind_ = true;
  *previous_ = snapshot;
  return bytes;
}

std::string CellScreen::show(CellGrid grid, const CharacterSet& charset) {
  std::string bytes = encodeFrame(shown(), grid, charset);
  shown_ = std::move(grid);
  fromSnapshot_ = behind_ = false;
  return bytes;
}

}  // namespace platform::terminal
