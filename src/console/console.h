// The text console: a screen of character cells with one cursor, a text
// window that bounds scrolling, 14-column print zones and the fixed number
// format. Works alike in the text mode and the 320x200 mode (8x8 cells).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "graphics/screen.h"
#include "runtime/numbers.h"

namespace console {

enum class PrintSeparator { EndOfLine, Semicolon, Comma };

struct ConsoleState {
  std::uint8_t screenColumns = 80;
  std::uint8_t screenRows = 25;
  std::uint8_t cursorRow = 1;     // 1-based
  std::uint8_t cursorColumn = 1;  // 1-based; screenColumns + 1 is the pending wrap
  std::uint8_t windowTop = 1, windowBottom = 24;
  std::uint8_t foregroundColor = 7, backgroundColor = 0;
  std::uint8_t textAttribute = 7;
  std::uint8_t fillAttribute = 7;
  std::uint8_t graphicsTextColor = 15;
  graphics::ScreenMode mode = graphics::ScreenMode::Text;
};

const ConsoleState& consoleState();

// Called by the graphics layer each time the display mode really changes.
void resetConsole(std::uint8_t columns, std::uint8_t rows, graphics::ScreenMode mode);

void setTextColor(std::optional<int> foreground, std::optional<int> background = std::nullopt);
void clearTextWindow();
void setTextWindow(int top, int bottom);
void moveCursor(std::optional<int> row, std::optional<int> column);

void printString(std::string_view text, PrintSeparator separator);
void printInteger(std::int16_t value, PrintSeparator separator);
void printSingle(runtime::Single value, PrintSeparator separator);

// Inner steps.
void writeCharacter(std::uint8_t ch);
void lineBreak();
void scrollTextWindow();
std::string formatIntegerText(std::int16_t value);
std::string formatSingleText(runtime::Single value);

// Puts the hardware cursor where the console's cursor stands (line input
// shows it there while a line is edited).
void syncHardwareCursor();

}  // namespace console
