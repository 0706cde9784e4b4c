/*
 * Keeps a text console on top of the display adapter. One shared ConsoleState holds the cursor and
 * the text window in 1-based coordinates, and calls to the adapter subtract 1. Numbers are turned
 * into text first; printItem then places the text, breaking the line before it when it does not
 * fit and acting on the separator after it. Output moves the cursor in the state, and
 * syncHardwareCursor copies it to the adapter. The state has no lock, and resetConsole must follow
 * a mode change so that sizes and attributes match the screen.
 */
#include "console.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <string>

#include "graphics/display_adapter.h"
#include "runtime/os_services.h"
#include "runtime/program_end.h"

namespace console {

namespace {

ConsoleState theConsoleState;

constexpr std::uint8_t bellCharacter = 7;
constexpr int zoneWidth = 14;
constexpr int significantDigits = 7;

bool inGraphics() { return theConsoleState.mode == graphics::ScreenMode::Graphics256; }

[[noreturn]] void illegalFunctionCall() { runtime::raiseRunTimeError(runtime::ErrorCode::IllegalFunctionCall); }

// One cell, without moving the console's cursor. In the graphics mode the
// adapter draws at its own cursor, so that is placed first.
void putCharacter(int row, int column, std::uint8_t ch) {
  auto& d = graphics::display();
  if (inGraphics()) {
    d.setCursorPosition(row - 1, column - 1);
    d.writeCharacter(ch, theConsoleState.graphicsTextColor, 1);
  } else {
    d.putCell(row - 1, column - 1, ch, theConsoleState.textAttribute);
  }
}

// Rows are 1-based and both ends are included. The line count of 0 blanks the whole rectangle
// instead of moving it.
void blankRows(int top, int bottom) {
  graphics::display().scrollUp(top - 1, 0, bottom - 1, theConsoleState.screenColumns - 1, 0,
                               theConsoleState.fillAttribute);
}

// The exact decimal expansion of a finite, non-negative single: the value is
// digits x 10^exponent, digits without leading or trailing zeros ("0" for
// zero). The buffer is kept from call to call: the drawing prints a number
// at every phase wrap, and the drawing loop must not allocate.
struct ExactDecimal {
  // Refers to the one static buffer of exactDecimal, so the next call overwrites it.
  // formatSingleText rounds in place there.
  std::string& digits;
  int exponent = 0;
};

// The longest expansion, of the smallest subnormal, has 105 significant
// digits; 112 after the point leaves every single's expansion exact.
constexpr int exactPrecision = 112;

ExactDecimal exactDecimal(float magnitude) {
  static std::string digits = [] {
    std::string buffer;
    buffer.reserve(exactPrecision + 1);
    return buffer;
  }();
  digits.clear();
  if (magnitude == 0) {
    digits += '0';
    return {digits, 0};
  }
  // d.ddd...e±x, exact to the last digit given.
  char text[exactPrecision + 16];
  // The first digit, the point, 112 decimals and an exponent such as e-45 take 118 characters, so
  // the buffer of 128 is enough.
  const std::to_chars_result written =
      std::to_chars(std::begin(text), std::end(text), magnitude, std::chars_format::scientific, exactPrecision);
  const char* const e = std::find(std::begin(text), written.ptr, 'e');
  digits += text[0];
  digits.append(text + 2, static_cast<std::size_t>(e - (text + 2)));
  int power = 0;
  // from_chars accepts a minus sign but no plus, so a plus is stepped over.
  std::from_chars(e[1] == '+' ? e + 2 : e + 1, written.ptr, power);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // Dropping the point lowers the exponent by the number of digits behind it: 1.25e+01 becomes 125
  // with exponent 1 - 3 + 1 = -1.
  return {digits, power - static_cast<int>(digits.size()) + 1};
}

}  // namespace

const ConsoleState& consoleState() { return theConsoleState; }

void resetConsole(std::uint8_t columns, std::uint8_t rows, graphics::ScreenMode mode) {
  theConsoleState.screenColumns = columns;
  theConsoleState.screenRows = rows;
  theConsoleState.mode = mode;
  theConsoleState.windowTop = 1;
  // The last row stays outside the scrolling window, except on a screen of one row.
  theConsoleState.windowBottom = static_cast<std::uint8_t>(rows > 1 ? rows - 1 : 1);
  theConsoleState.cursorRow = 1;
  theConsoleState.cursorColumn = 1;
  if (mode == graphics::ScreenMode::Graphics256) {
    theConsoleState.foregroundColor = 15;
    theConsoleState.backgroundColor = 0;
    theConsoleState.graphicsTextColor = 15;
    theConsoleState.fillAttribute = 0;
  } else {
    theConsoleState.foregroundColor = 7;
    theConsoleState.backgroundColor = 0;
    theConsoleState.textAttribute = 7;
    theConsoleState.fillAttribute = 7;
  }
  // The hardware cursor is left alone: a mode set homes it, and at start the
  // screen's own cursor is still needed by the graphics layer.
}

void syncHardwareCursor() {
  const ConsoleState& c = theConsoleState;
  // In the pending wrap the column is one past the edge, so the hardware cursor waits on the last
  // cell.
  int column = c.cursorColumn > c.screenColumns ? c.screenColumns : c.cursorColumn;
  graphics::display().setCursorPosition(c.cursorRow - 1, column - 1);
}

void setTextColor(std::optional<int> foreground, std::optional<int> background) {
  if (!foreground && !background) illegalFunctionCall();
  if (inGraphics()) {
    // A background is refused in this mode, and the test above then guarantees that there is a
    // foreground to read.
    if (background || *foreground < 0 || *foreground > 255) illegalFunctionCall();
    theConsoleState.foregroundColor = static_cast<std::uint8_t>(*foreground);
    theConsoleState.graphicsTextColor = static_cast<std::uint8_t>(*foreground);
    return;
  }
  // Both values are checked before either is stored, so a refused call changes nothing.
  if (foreground && (*foreground < 0 || *foreground > 31)) illegalFunctionCall();
  if (background && (*background < 0 || *background > 15)) illegalFunctionCall();
  if (foreground) theConsoleState.foregroundColor = static_cast<std::uint8_t>(*foreground);
  if (background) theConsoleState.backgroundColor = static_cast<std::uint8_t>(*background);
  // Three bits of background and four of foreground go into the attribute; foregrounds from 16 up
  // also set bit 7, the blink bit. Foreground 20 on background 1 gives 16 + 4 = 20, then 148.
  int attribute = (theConsoleState.backgroundColor & 7) * 16 + (theConsoleState.foregroundColor & 15);
  if (theConsoleState.foregroundColor >= 16) attribute |= 0x80;
  theConsoleState.textAttribute = static_cast<std::uint8_t>(attribute);
  theConsoleState.fillAttribute = theConsoleState.textAttribute;
}

void clearTextWindow() {
  blankRows(theConsoleState.windowTop, theConsoleState.windowBottom);
  // The bottom row is cleared even when it lies outside the window.
  blankRows(theConsoleState.screenRows, theConsoleState.screenRows);
  theConsoleState.cursorRow = theConsoleState.windowTop;
  theConsoleState.cursorColumn = 1;
  syncHardwareCursor();
}

void setTextWindow(int top, int bottom) {
  if (top < 1 || top > bottom || bottom > theConsoleState.screenRows) illegalFunctionCall();
  theConsoleState.windowTop = static_cast<std::uint8_t>(top);
  theConsoleState.windowBottom = static_cast<std::uint8_t>(bottom);
  theConsoleState.cursorRow = theConsoleState.windowTop;
  theConsoleState.cursorColumn = 1;
  syncHardwareCursor();
}

void moveCursor(std::optional<int> row, std::optional<int> column) {
  ConsoleState& c = theConsoleState;
  // The bottom row can be reached even when the window ends above it.
  if (row && !((*row >= c.windowTop && *row <= c.windowBottom) || *row == c.screenRows)) illegalFunctionCall();
  if (column && (*column < 1 || *column > c.screenColumns)) illegalFunctionCall();
  if (row) c.cursorRow = static_cast<std::uint8_t>(*row);
  if (column) c.cursorColumn = static_cast<std::uint8_t>(*column);
  syncHardwareCursor();
}

void scrollTextWindow() {
  const ConsoleState& c = theConsoleState;
  graphics::display().scrollUp(c.windowTop - 1, 0, c.windowBottom - 1, c.screenColumns - 1, 1, c.fillAttribute);
}

void lineBreak() {
  ConsoleState& c = theConsoleState;
  c.cursorColumn = 1;
  // A break on the bottom row returns to the window and scrolls it: with a window of rows 1 to 24
  // on 25 rows, the cursor goes from 25 to 24.
  if (c.cursorRow == c.screenRows) c.cursorRow = c.windowBottom;
  if (c.cursorRow == c.windowBottom)
    scrollTextWindow();
  else
    ++c.cursorRow;
  syncHardwareCursor();
}

void writeCharacter(std::uint8_t ch) {
  if (ch == bellCharacter) {
    runtime::os::bell();
    return;
  }
  // The wrap waits for the next character, so text that exactly fills a row does not scroll the
  // window by itself.
  if (theConsoleState.cursorColumn > theConsoleState.screenColumns) lineBreak();
  putCharacter(theConsoleState.cursorRow, theConsoleState.cursorColumn, ch);
  ++theConsoleState.cursorColumn;
  syncHardwareCursor();
}

namespace {

void printItem(std::string_view text, PrintSeparator separator) {
  int length = static_cast<int>(text.size());
  int room = theConsoleState.screenColumns - (theConsoleState.cursorColumn - 1);
  // At column 75 of 80 six cells are left, so an item of seven characters moves to a new line. At
  // column 1 a break would gain no room.
  if (length > room && theConsoleState.cursorColumn != 1) {
    lineBreak();
    room = theConsoleState.screenColumns;
  }

  // Control characters and text wider than a row go through writeCharacter, which handles the bell
  // and the wrapping.
  bool plain = true;
  for (char ch : text)
    if (static_cast<unsigned char>(ch) < 32) plain = false;
  if (plain && length <= room) {
    // The cells in one pass, the cursor moved once at the end: the drawing
    // prints its status at every phase wrap.
    graphics::display().writeText(theConsoleState.cursorRow - 1, theConsoleState.cursorColumn - 1, text,
                                  inGraphics() ? theConsoleState.graphicsTextColor : theConsoleState.textAttribute);
    theConsoleState.cursorColumn = static_cast<std::uint8_t>(theConsoleState.cursorColumn + length);
  } else {
    for (char ch : text) writeCharacter(static_cast<std::uint8_t>(ch));
  }

  switch (separator) {
    case PrintSeparator::EndOfLine: lineBreak(); break;
    case PrintSeparator::Semicolon: break;
    case PrintSeparator::Comma: {
      int column = theConsoleState.cursorColumn;
      int skip = zoneWidth - (column - 1) % zoneWidth;
      // The next zone is used only if it fits whole. At column 16 the skip is 13 and leads to
      // column 29; at column 60 of 80 the skip is 11, and 11 + 14 exceeds the 21 columns left, so
      // the line breaks.
      if (skip + zoneWidth <= theConsoleState.screenColumns - (column - 1)) {
        for (int i = 0; i < skip; ++i) writeCharacter(' ');
      } else if (column != 1) {
        lineBreak();
      }
      break;
    }
  }
  syncHardwareCursor();
}

}  // namespace

void printString(std::string_view text, PrintSeparator separator) { printItem(text, separator); }

void printInteger(std::int16_t value, PrintSeparator separator) { printItem(formatIntegerText(value), separator); }

void printSingle(runtime::Single value, PrintSeparator separator) { printItem(formatSingleText(value), separator); }

std::string formatIntegerText(std::int16_t value) {
  // Widened before negation, because 32768 does not fit in 16 bits.
  int wide = value;
  std::string text(1, wide < 0 ? '-' : ' ');
  text += std::to_string(wide < 0 ? -wide : wide);
  text += ' ';
  return text;
}

std::string formatSingleText(runtime::Single value) {
  // Negative zero gets the blank of a positive number.
  std::string text(1, std::signbit(value) && value != 0 ? '-' : ' ');
  if (std::isnan(value)) return " NAN ";
  if (std::isinf(value)) return text + "INF ";

  ExactDecimal exact = exactDecimal(std::fabs(value));
  std::string& digits = exact.digits;
  int exponent = exact.exponent;

  // Seven significant digits; the eighth decides, halves going up.
  if (static_cast<int>(digits.size()) > significantDigits) {
    bool up = digits[significantDigits] >= '5';
    // Each dropped digit raises the exponent by one: 16777216 becomes 1677721 with exponent 1,
    // rounds up to 1677722 and is shown as 1.677722E+07.
    exponent += static_cast<int>(digits.size()) - significantDigits;
    digits.resize(significantDigits);
    if (up) {
      int i = significantDigits - 1;
      while (i >= 0 && digits[i] == '9') digits[i--] = '0';
      if (i >= 0) {
        ++digits[i];
      } else {
        // All seven digits were nines and are now zeros; the 1 in front makes 1000000, one power
        // of ten higher.
        digits.insert(digits.begin(), '1');
        digits.pop_back();
        ++exponent;
      }
    }
  }
  // Cutting and rounding can leave new zeros at the end, which would otherwise be printed as
  // decimals.
  while (digits.size() > 1 && digits.back() == '0') {
    digits.pop_back();
    ++exponent;
  }
  if (digits == "0") exponent = 0;

  int count = static_cast<int>(digits.size());
  int point = count + exponent;  // digits before the decimal point
  // Plain notation needs at most seven digits before the point and seven after it. 1.5E-08 is 15
  // with exponent -9, so it takes the other form.
  if (point <= significantDigits && exponent >= -significantDigits) {
    if (exponent >= 0) {
      text += digits;
      text.append(static_cast<std::size_t>(exponent), '0');
    } else if (point > 0) {
      text.append(digits, 0, static_cast<std::size_t>(point));
      text += '.';
      text.append(digits, static_cast<std::size_t>(point));
    } else {
      text += '.';
      // Nothing is printed before the point: 0.05 is digit 5 with exponent -2, so point is -1 and
      // one zero goes in, giving .05.
      text.append(static_cast<std::size_t>(-point), '0');
      text += digits;
    }
  } else {
    text += digits[0];
    if (count > 1) {
      text += '.';
      text.append(digits, 1);
    }
    // One digit stands before the point in this form, so the power shown is one less than point.
    int shown = point - 1;
    text += shown < 0 ? "E-" : "E+";
    std::string power = std::to_string(shown < 0 ? -shown : shown);
    if (power.size() < 2) power.insert(power.begin(), '0');
    text += power;
  }
  text += ' ';
  return text;
}

}  // namespace console
