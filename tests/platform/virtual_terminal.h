// A small terminal for the tests: it replays the bytes the front end sends
// (cursor moves, SGR colours, UTF-8 or ISO-8859-1 text, the few private
// modes the front end uses) onto a cell grid, and notes anything it does
// not understand.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/pc_charset.h"
#include "platform/terminal/screen_render.h"

namespace testing_support {

// Decodes a byte stream one byte at a time through a small state machine and keeps the resulting
// screen as a grid of cells. Plain text goes to print(), which stamps the current pen onto the
// cell under the cursor, while a finished CSI sequence goes to csi(), which moves the cursor,
// clears, switches modes or hands colour codes to sgr() to change the pen. Input that is not
// understood is recorded as text in unknown_ instead of stopping the replay. Tests feed bytes
// first and then query the cells, cursor, counters and that list.
class VirtualTerminal {
 public:
  using Cell = platform::terminal::Cell;

  enum class Encoding { Utf8, Latin1 };

  VirtualTerminal(int columns, int rows, Encoding encoding = Encoding::Utf8)
      : columns_(columns), rows_(rows), cells_(static_cast<std::size_t>(columns * rows)), encoding_(encoding) {}

  void feed(std::string_view bytes) {
    // Decoder state lives in the members, so a sequence or a UTF-8 character may be split across
    // two calls. The cast keeps bytes from 0x80 up positive where char is signed.
    for (char byte : bytes) step(static_cast<unsigned char>(byte));
  }

  // Cells are stored row by row, counted from zero. There is no range check, so the caller must
  // stay within rows() and columns().
  const Cell& at(int row, int column) const { return cells_[static_cast<std::size_t>(row * columns_ + column)]; }
  int columns() const { return columns_; }
  int rows() const { return rows_; }

  // The row's characters as UTF-8.
  std::string rowText(int row) const {
    std::string out;
    for (int column = 0; column < columns_; ++column) graphics::appendUtf8(out, at(row, column).character);
    return out;
  }

  bool cursorVisible() const { return cursorVisible_; }
  int cursorRow() const { return row_; }
  int cursorColumn() const { return column_; }
  int cursorShape() const { return cursorShape_; }  // DECSCUSR parameter

  // Characters printed since the last resetCounts(), and how many of them
  // were printed outside the synchronized-output bracket.
  int printed() const { return printed_; }
  int printedOutsideBracket() const { return outside_; }
  bool bracketOpen() const { return synchronized_; }
  // Clears only the two counters; the cells, cursor, pen and unknown() list carry over.
  void resetCounts() { printed_ = outside_ = 0; }

  // Sequences that this terminal does not know; a test expects none.
  const std::vector<std::string>& unknown() const { return unknown_; }

  // The grid equals this terminal's cells.
  bool shows(const platform::terminal::CellGrid& grid) const {
    // Sizes are compared first because 80x25 and 25x80 hold the same number of cells. The cursor
    // plays no part in the comparison.
    if (grid.columns != columns_ || grid.rows != rows_) return false;
    return grid.cells == cells_;
  }

 private:
  enum class State { Ground, Escape, Csi };

  void step(unsigned char byte) {
    switch (state_) {
      case State::Ground:
        if (utf8Remaining_ > 0) {
          if ((byte & 0xC0) != 0x80) {
            unknown_.push_back("broken UTF-8");
            // There is no return here: the byte that broke the character falls through and is
            // handled afresh, so an ESC still starts its sequence.
            utf8Remaining_ = 0;
          } else {
            // Each continuation byte adds six bits. E2 82 AC starts as 2, becomes 0x82, then
            // 0x20AC, which is printed once the remaining count reaches zero.
            utf8Value_ = (utf8Value_ << 6) | (byte & 0x3F);
            if (--utf8Remaining_ == 0) print(utf8Value_);
            return;
          }
        }
        if (byte == 0x1B) {
          state_ = State::Escape;
        } else if (byte == 0x07) {
          ++bells_;
        } else if (byte < 0x20 || byte == 0x7F) {
          unknown_.push_back("control " + std::to_string(byte));
        } else if (byte < 0x80) {
          print(byte);
        } else if (encoding_ == Encoding::Latin1) {
          if (byte < 0xA0)
            unknown_.push_back("C1 control " + std::to_string(byte));
          else
            print(byte);
        } else if ((byte & 0xE0) == 0xC0) {
          utf8Value_ = byte & 0x1F;
          utf8Remaining_ = 1;
        } else if ((byte & 0xF0) == 0xE0) {
          utf8Value_ = byte & 0x0F;
          utf8Remaining_ = 2;
        } else if ((byte & 0xF8) == 0xF0) {
          utf8Value_ = byte & 0x07;
          utf8Remaining_ = 3;
        } else {
          unknown_.push_back("broken UTF-8");
        }
        return;
      case State::Escape:
        if (byte == '[') {
          state_ = State::Csi;
          sequence_.clear();
        } else {
          unknown_.push_back(std::string("ESC ") + static_cast<char>(byte));
          state_ = State::Ground;
        }
        return;
      case State::Csi:
        // Bytes 0x40 to 0x7E end a CSI sequence; digits, semicolons, '?' and spaces fall below
        // that range and are collected.
        if (byte >= 0x40 && byte <= 0x7E) {
          csi(static_cast<char>(byte));
          state_ = State::Ground;
        } else {
          sequence_ += static_cast<char>(byte);
        }
        return;
    }
  }

  // Splits at semicolons, and an empty field counts as 0: "5;;7" gives 5, 0, 7. Empty text gives a
  // single 0, so callers may always read element 0.
  std::vector<int> parameters(std::string_view text) const {
    std::vector<int> out;
    int value = 0;
    bool any = false;
    for (char ch : text) {
      if (ch == ';') {
        out.push_back(any ? value : 0);
        value = 0;
        any = false;
      } else {
        value = value * 10 + (ch - '0');
        any = true;
      }
    }
    out.push_back(any ? value : 0);
    return out;
  }

  void csi(char final) {
    std::string all = "CSI " + sequence_ + final;
    bool isPrivate = !sequence_.empty() && sequence_[0] == '?';
    // The cursor shape sequence has a space before its final 'q', which must be cut off before the
    // number is parsed.
    if (final == 'q' && sequence_.size() >= 2 && sequence_.back() == ' ') {
      cursorShape_ = parameters(sequence_.substr(0, sequence_.size() - 1))[0];
      return;
    }
    if (isPrivate && (final == 'h' || final == 'l')) {
      bool on = final == 'h';
      int mode = parameters(std::string_view(sequence_).substr(1))[0];
      // clang-format off
      if (mode == 25) cursorVisible_ = on;
      else if (mode == 2026) synchronized_ = on;
      else if (mode != 1049 && mode != 7) unknown_.push_back(all);
      // clang-format on
      return;
    }
    std::vector<int> p = parameters(sequence_);
    switch (final) {
      case 'H':
        // Positions on the wire count from 1, and a missing or zero value means 1: "5;10" becomes
        // row 4, column 9, and a bare H goes to the top left.
        row_ = std::max(1, p[0]) - 1;
        column_ = std::max(1, p.size() > 1 ? p[1] : 1) - 1;
        if (row_ >= rows_ || column_ >= columns_) unknown_.push_back("move out of screen: " + all);
        return;
      case 'J':
        if (p[0] != 2) break;
        // Clearing fills with the pen's current background, so a colour set beforehand shows in
        // the blank cells. The cursor stays where it is.
        for (Cell& cell : cells_) cell = Cell{' ', platform::terminal::defaultColor, pen_.background, false};
        return;
      case 'm': sgr(p, all); return;
      default: break;
    }
    unknown_.push_back(all);
  }

  void sgr(const std::vector<int>& p, const std::string& all) {
    // Codes apply from left to right. At an unknown one the rest of the list is dropped, but
    // changes already made to the pen remain.
    for (std::size_t i = 0; i < p.size(); ++i) {
      int code = p[i];
      if (code == 0) {
        pen_ = Cell{};
      } else if (code == 5) {
        pen_.blink = true;
      } else if (code == 25) {
        pen_.blink = false;
      } else if (code >= 30 && code <= 37) {
        pen_.foreground = static_cast<std::uint32_t>(code - 30);
      } else if (code >= 90 && code <= 97) {
        // Bright colours follow the eight normal ones: 90 becomes 8 and 97 becomes 15.
        pen_.foreground = static_cast<std::uint32_t>(code - 90 + 8);
      } else if (code >= 40 && code <= 47) {
        pen_.background = static_cast<std::uint32_t>(code - 40);
      } else if (code >= 100 && code <= 107) {
        pen_.background = static_cast<std::uint32_t>(code - 100 + 8);
      } else if (code == 39) {
        pen_.foreground = platform::terminal::defaultColor;
      } else if (code == 49) {
        pen_.background = platform::terminal::defaultColor;
      } else if ((code == 38 || code == 48) && i + 1 < p.size()) {
        std::uint32_t& target = code == 38 ? pen_.foreground : pen_.background;
        if (p[i + 1] == 5 && i + 2 < p.size()) {
          target = static_cast<std::uint32_t>(p[i + 2]);
          // Skips the arguments just used, so that the 5 in "38;5;12" is not read again as blink.
          i += 2;
        } else if (p[i + 1] == 2 && i + 4 < p.size()) {
          // Packs red, green and blue into one number: 255, 128, 0 becomes 0xFF8000.
          target = static_cast<std::uint32_t>(p[i + 2] << 16 | p[i + 3] << 8 | p[i + 4]);
          i += 4;
        } else {
          unknown_.push_back(all);
          return;
        }
      } else {
        unknown_.push_back(all);
        return;
      }
    }
  }

  void print(char32_t ch) {
    Cell& cell = cells_[static_cast<std::size_t>(row_ * columns_ + column_)];
    // Copies colours and blink from the pen, then sets the character, which the pen does not
    // track.
    cell = pen_;
    cell.character = ch;
    ++printed_;
    if (!synchronized_) ++outside_;
    // Autowrap is off: the last column takes every further character.
    if (column_ < columns_ - 1) ++column_;
  }

  int columns_, rows_;
  std::vector<Cell> cells_;
  Encoding encoding_;
  State state_ = State::Ground;
  std::string sequence_;
  char32_t utf8Value_ = 0;
  int utf8Remaining_ = 0;
  Cell pen_;
  int row_ = 0, column_ = 0;
  bool cursorVisible_ = true;
  int cursorShape_ = 0;
  bool synchronized_ = false;
  int printed_ = 0, outside_ = 0, bells_ = 0;
  std::vector<std::string> unknown_;
};

}  // namespace testing_support
