#include "terminal_input.h"

#include <cstring>

namespace platform::terminal {

namespace {

constexpr unsigned long csi(char final, char leading = 0) {
  return static_cast<unsigned char>(final) | static_cast<unsigned long>(static_cast<unsigned char>(leading)) << 8;
}

// Our query image's id, so that an answer about another program's image
// is not taken for ours.
constexpr std::string_view kittyQueryId = "i=31";

// A string longer than this is no answer of ours: it is given up, so that
// a stray Esc _ cannot swallow the keys after it for long.
constexpr std::size_t longestString = 512;

}  // namespace

std::string_view capabilityQuery() {
  return "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"
         "\x1b[16t"
         "\x1b[c";
}

GraphicsKind chooseGraphics(const TerminalAnswers& answers) {
  if (answers.sixel) return GraphicsKind::Sixel;
  if (answers.kitty) return GraphicsKind::Kitty;
  return GraphicsKind::Cells;
}

InputReader::InputReader(const char* terminalName, const CharacterSet& charset) : decoder_(terminalName, charset) {}

std::vector<runtime::KeyCode> InputReader::feed(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() + 1);
  for (char byte : bytes) {
    switch (state_) {
      case State::Text:
        if (byte == '\x1b') {
          state_ = State::Escape;
          heldEscape_ = true;
        } else {
          text += byte;
        }
        break;
      case State::Escape:
        heldEscape_ = false;
        if (byte == '_') {
          state_ = State::String;
          string_.clear();
          break;
        }
        text += '\x1b';
        if (byte == '\x1b') {
          heldEscape_ = true;  // stays in Escape
        } else {
          text += byte;
          state_ = State::Text;
        }
        break;
      case State::String:
        if (byte == '\x1b') {
          state_ = State::StringEscape;
        } else if (string_.size() < longestString) {
          string_ += byte;
        } else {
          state_ = State::Text;
        }
        break;
      case State::StringEscape:
        if (byte == '\\') {
          applicationString(string_);
          state_ = State::Text;
        } else {
          // Not the string's end: an Esc inside it.
          string_ += '\x1b';
          string_ += byte;
          state_ = State::String;
        }
        break;
    }
  }
  std::vector<runtime::KeyCode> keys = decoder_.feed(text);
  takeAnswers();
  return keys;
}

std::vector<runtime::KeyCode> InputReader::flushPending() {
  std::vector<runtime::KeyCode> keys;
  if (heldEscape_) {
    heldEscape_ = false;
    state_ = State::Text;
    keys = decoder_.feed("\x1b");
  }
  std::vector<runtime::KeyCode> more = decoder_.flushPending();
  keys.insert(keys.end(), more.begin(), more.end());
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
    }
  }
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
