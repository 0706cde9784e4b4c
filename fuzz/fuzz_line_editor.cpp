// A key stream into the line editor through the keyboard's type-ahead
// buffer. The first bytes choose the screen, the window, where the line
// starts and how it is read; the rest are (character, scan) pairs, or the
// bytes of a redirected standard input.
//
// Besides the sanitizers it checks that the editor never reaches a console
// error (a cursor moved off the window is error 5), that a returned line is
// at most 255 characters with the cursor hidden again, and that the screen
// shows exactly the text where the line stands, also after scrolling.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/console.h"
#include "console/layers.h"
#include "console/line_input.h"
#include "console/test_hooks.h"
#include "graphics/display_adapter.h"
#include "graphics/screen.h"
#include "graphics/test_hooks.h"
#include "platform/headless/headless_front_end.h"
#include "runtime/keyboard.h"
#include "runtime/numbers.h"
#include "runtime/os_services.h"
#include "runtime/program_end.h"
#include "runtime/test_hooks.h"
#include "support/scripted_environment.h"

namespace {

struct KeysUsedUp {};

enum class Reading { Line, Single, Integer, Redirected };

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

void resetMachine(bool graphicsMode) {
  console::connectLayers();
  runtime::resetRunForTest();
  graphics::resetScreenForTest();
  console::resetLineInputForTest();
  graphics::display().setMode(graphicsMode ? graphics::biosGraphics256 : graphics::biosText80);
  console::resetConsole(graphicsMode ? 40 : 80, 25,
                        graphicsMode ? graphics::ScreenMode::Graphics256 : graphics::ScreenMode::Text);
}

// The text in front of the line is made of this character, which the key
// stream never types: after scrolling, the row where it stands is the row
// where the line starts.
constexpr std::uint8_t marker = 0xB0;

void checkEcho(const std::string& line, int startRow, int column, int columns, int lastRow) {
  if (line.size() > static_cast<std::size_t>(console::maxLineLength)) fail("line longer than 255");
  if (graphics::display().cursorShape() != graphics::hiddenCursor) fail("cursor left visible");
  const graphics::DisplayAdapter& display = graphics::display();
  for (int c = 1; c < column; ++c)
    if (display.cellCharacter(startRow - 1, c - 1) != marker) fail("echo overwrote the text before the line");
  int first = column - 1;
  int last = first + console::maxLineLength + 1;
  for (int cell = first; cell <= last; ++cell) {
    int row = startRow + cell / columns;
    if (row > lastRow) break;
    int p = cell - first;
    auto expected = static_cast<std::uint8_t>(p < static_cast<int>(line.size()) ? line[p] : ' ');
    if (display.cellCharacter(row - 1, cell % columns) != expected) fail("screen differs from text");
  }
}

// Where the line starts now, 0 when that row has scrolled away.
int rowOfMarker(int top, int startRow) {
  for (int row = startRow; row >= top; --row)
    if (graphics::display().cellCharacter(row - 1, 0) == marker) return row;
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  bool graphicsMode = (data[0] & 4) != 0;
  auto reading = static_cast<Reading>(data[0] & 3);
  resetMachine(graphicsMode);
  const console::ConsoleState& cs = console::consoleState();
  int columns = cs.screenColumns;

  int top = 1 + data[1] % 24;
  int bottom = top + data[2] % (26 - top);
  int row = (data[3] & 1) ? 25 : top + (data[3] >> 1) % (bottom - top + 1);
  int column = 1 + data[4] % (columns + 1);  // columns + 1: the pending wrap

  std::size_t next = 5;
  testing_support::ScriptedEnvironment environment;
  if (reading == Reading::Redirected) {
    environment.setStandardStreams(false, true);
    std::string input(reinterpret_cast<const char*>(data + 5), size - 5);
    for (char& c : input)
      if (static_cast<std::uint8_t>(c) == marker) c = 'x';
    environment.setInputText(input);
  }
  platform::headless::HeadlessFrontEnd frontEnd(environment, [&] {
    if (next + 2 > size) throw KeysUsedUp{};
    std::uint8_t character = data[next] == marker ? 'x' : data[next];
    runtime::keyboard().pushKey(runtime::KeyCode{character, data[next + 1]});
    next += 2;
  });
  runtime::os::detectStandardStreams();

  try {
    console::setTextWindow(top, bottom);
    console::moveCursor(row, 1);
    console::printString(std::string(static_cast<std::size_t>(column - 1), static_cast<char>(marker)),
                         console::PrintSeparator::Semicolon);
    int linesTouched = (column - 1 + console::maxLineLength + 1) / columns + 1;
    bool cannotScroll = row != 25 && row + linesTouched - 1 <= bottom;
    switch (reading) {
      case Reading::Line:
      case Reading::Redirected: {
        std::string line = console::readLine();
        if (cannotScroll) {
          checkEcho(line, row, column, columns, 25);
        } else if (row != 25 && column > 1) {
          int startRow = rowOfMarker(top, row);
          if (startRow != 0) checkEcho(line, startRow, column, columns, bottom);
        }
        for (;;) {
          console::lineBreak();
          console::readLine();
        }
      }
      case Reading::Single:
        for (;;) {
          runtime::Single value = 0;
          console::inputNumber(value);
        }
      case Reading::Integer:
        for (;;) {
          std::int16_t value = 0;
          console::inputNumber(value);
        }
    }
  } catch (const KeysUsedUp&) {
  } catch (const runtime::ProgramExit& exit) {
    std::uint16_t state = runtime::errorState();
    bool expected =
        state == runtime::breakErrorState ||
        (reading == Reading::Redirected && state == static_cast<std::uint16_t>(runtime::ErrorCode::InputPastEndOfFile));
    if (!expected) fail("the run stopped with an unexpected error");
    try {
      runtime::completeRunExit(exit);  // the key wait after the stop
    } catch (const KeysUsedUp&) {
    }
  }
  return 0;
}
