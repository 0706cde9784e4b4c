#include "terminal_input.h"

#include <algorithm>
#include <cstring>

namespace platform::terminal {

namespace {

constexpr unsigned long csi(char final, char leading = 0) {
  return static_cast<unsigned char>(final) | static_cast<unsigned long>(static_cast<unsigned char>(leading)) << 8;
}

// Our query image's id, so that an answer about another program's image
// is not taken for ours.
constexpr std::string_view kittyQueryId = "i=31";

// A graphics limit beyond any screen means no limit that matters.
constexpr long largestGraphicsLimit = 32768;

}  // namespace

std::string_view capabilityQuery() {
  return "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"
         "\x1b[16t"
         "\x1b[?2;1S"
         "\x1b[c";
}

GraphicsKind chooseGraphics(const TerminalAnswers& answers) {
  if (answers.sixel) return GraphicsKind::Sixel;
  if (answers.kitty) return GraphicsKind::Kitty;
  return GraphicsKind::Cells;
}

InputReader::InputReader(const char* terminalName, const CharacterSet& charset) : decoder_(terminalName, charset) {}

std::vector<runtime::KeyCode> InputReader::feed(std::string_view bytes) {
  std::vector<runtime::KeyCode> keys = decoder_.feed(bytes);
  takeAnswers();
  return keys;
}

std::vector<runtime::KeyCode> InputReader::flushPending() {
  std::vector<runtime::KeyCode> keys = decoder_.flushPending();
  takeAnswers();
  return keys;
}

void InputReader::takeAnswers() {
  for (const KeyDecoder::ControlSequence& sequence : decoder_.takeControlSequences()) {
    const std::vector<long>& arguments = sequence.arguments;
    if (sequence.command == csi('c', '?')) {
      // Primary device attributes: the first is the terminal's class, the
      // rest what it has; 4 is sixel graphics.
      answers_.deviceAttributes = true;
      for (std::size_t i = 1; i < arguments.size(); ++i)
        if (arguments[i] == 4) answers_.sixel = true;
    } else if (sequence.command == csi('t') && arguments.size() == 3 && arguments[0] == 6 && arguments[1] > 0 &&
               arguments[2] > 0) {
      answers_.cellHeight = static_cast<int>(arguments[1]);
      answers_.cellWidth = static_cast<int>(arguments[2]);
    } else if (sequence.command == csi('S', '?') && arguments.size() == 4 && arguments[0] == 2 && arguments[1] == 0 &&
               arguments[2] > 0 && arguments[3] > 0) {
      // The sixel geometry: item 2, status 0 (a status of 1..3 is an error
      // and leaves the limit untold).
      answers_.graphicsLimitWidth = static_cast<int>(std::min(arguments[2], largestGraphicsLimit));
      answers_.graphicsLimitHeight = static_cast<int>(std::min(arguments[3], largestGraphicsLimit));
    }
  }
  for (const KeyDecoder::ControlString& string : decoder_.takeControlStrings())
    if (string.kind == '_') applicationString(string.text);
}

void InputReader::applicationString(const std::string& text) {
  // "Gi=31;OK" when the terminal could load the query image; an error text
  // after the ';' otherwise.
  if (text.empty() || text[0] != 'G') return;
  std::size_t semicolon = text.find(';');
  if (semicolon == std::string::npos) return;
  std::string_view keys(text.data() + 1, semicolon - 1);
  bool ours = false;
  for (std::size_t start = 0; start <= keys.size();) {
    std::size_t comma = keys.find(',', start);
    std::string_view key = keys.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    if (key == kittyQueryId) ours = true;
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (ours && text.compare(semicolon + 1, std::string::npos, "OK") == 0) answers_.kitty = true;
}

}  // namespace platform::terminal
