// Everything the terminal sends: typed keys, and its answers to the
// queries of what it can show, told apart on one path so that no answer is
// taken for a key and no key is lost while the answers are awaited.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/character_set.h"
#include "platform/terminal/key_decoder.h"
#include "runtime/keyboard.h"

namespace platform::terminal {

// How the 320x200 picture is drawn: real pixels (sixel, the kitty graphics
// protocol) or terminal cells (braille dots, half blocks, coloured blanks).
enum class GraphicsKind { Cells, Sixel, Kitty };

// What the terminal answered.
struct TerminalAnswers {
  bool deviceAttributes = false;  // the last answer to come: all are in
  bool sixel = false;
  bool kitty = false;
  int cellWidth = 0, cellHeight = 0;  // pixels; 0 when not told
  // The largest image the terminal shows (XTSMGRAPHICS), in pixels; 0 when
  // not told.
  int graphicsLimitWidth = 0, graphicsLimitHeight = 0;
};

// Asks for the kitty graphics protocol (a one-pixel query image), the cell
// size in pixels, the largest sixel image (XTSMGRAPHICS) and the device
// attributes, which every terminal answers, last.
std::string_view capabilityQuery();

// Sixel where both are there: it draws at a cell and needs no image ids.
GraphicsKind chooseGraphics(const TerminalAnswers& answers);

class InputReader {
 public:
  explicit InputReader(const char* terminalName, const CharacterSet& charset = CharacterSet::utf8());

  // The keys completed by these bytes; answers are kept in answers().
  std::vector<runtime::KeyCode> feed(std::string_view bytes);
  bool hasPending() const { return decoder_.hasPending(); }
  int waitMilliseconds() const { return decoder_.waitMilliseconds(); }
  std::vector<runtime::KeyCode> flushPending();

  const TerminalAnswers& answers() const { return answers_; }
  std::size_t bytesHeld() const { return decoder_.bytesHeld(); }

 private:
  void takeAnswers();
  void applicationString(const std::string& text);

  KeyDecoder decoder_;
  TerminalAnswers answers_;
};

}  // namespace platform::terminal
