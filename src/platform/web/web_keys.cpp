#include "web_keys.h"

#include <array>
#include <utility>

#include "console/keys.h"

namespace platform::web {

namespace {

using keys::Position;
using runtime::KeyCode;
using P = Position;

constexpr std::pair<std::string_view, Position> namedCodes[] = {
    {"Enter", P::Enter},
    {"Escape", P::Escape},
    {"Backspace", P::Backspace},
    {"Tab", P::Tab},
    {"Space", P::Space},
    {"Minus", P::Minus},
    {"Equal", P::Equals},
    {"BracketLeft", P::LeftBracket},
    {"BracketRight", P::RightBracket},
    {"Backslash", P::Backslash},  // also the ISO board's key left of Enter
    {"Semicolon", P::Semicolon},
    {"Quote", P::Apostrophe},
    {"Backquote", P::Grave},
    {"Comma", P::Comma},
    {"Period", P::Period},
    {"Slash", P::Slash},
    {"CapsLock", P::CapsLock},
    {"PrintScreen", P::PrintScreen},
    {"ScrollLock", P::ScrollLock},
    {"Pause", P::Pause},
    {"Insert", P::Insert},
    {"Home", P::Home},
    {"PageUp", P::PageUp},
    {"Delete", P::Delete},
    {"End", P::End},
    {"PageDown", P::PageDown},
    {"ArrowRight", P::Right},
    {"ArrowLeft", P::Left},
    {"ArrowDown", P::Down},
    {"ArrowUp", P::Up},
    {"NumLock", P::NumLock},
    {"NumpadDivide", P::KeypadDivide},
    {"NumpadMultiply", P::KeypadMultiply},
    {"NumpadSubtract", P::KeypadMinus},
    {"NumpadAdd", P::KeypadPlus},
    {"NumpadEnter", P::KeypadEnter},
    {"NumpadDecimal", P::KeypadPeriod},
    {"IntlBackslash", P::NonUsBackslash},
    {"ControlLeft", P::LeftControl},
    {"ShiftLeft", P::LeftShift},
    {"AltLeft", P::LeftAlt},
    {"MetaLeft", P::LeftGui},
    {"OSLeft", P::LeftGui},
    {"ControlRight", P::RightControl},
    {"ShiftRight", P::RightShift},
    {"AltRight", P::RightAlt},
    {"MetaRight", P::RightGui},
    {"OSRight", P::RightGui},
};

Position offset(Position first, int by) { return static_cast<Position>(static_cast<int>(first) + by); }

// A number of one or two digits after `prefix`, in first..last.
int numberAfter(std::string_view code, std::string_view prefix, int first, int last) {
  if (code.size() <= prefix.size() || code.size() > prefix.size() + 2 || code.substr(0, prefix.size()) != prefix)
    return -1;
  int value = 0;
  for (char c : code.substr(prefix.size())) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value >= first && value <= last ? value : -1;
}

// The key's text when it is one character (a code point), else 0.
char32_t singleCharacter(std::string_view key) {
  if (key.empty()) return 0;
  std::string_view rest = key;
  char32_t point = keys::nextCodePoint(rest);
  return rest.empty() ? point : 0;
}

// The letter a position has on the board itself.
char32_t positionLetter(Position p) {
  if (p >= P::A && p <= P::Z) return U'a' + static_cast<char32_t>(static_cast<int>(p) - static_cast<int>(P::A));
  return 0;
}

char32_t lowerLetter(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + (U'a' - U'A');
  return c >= U'a' && c <= U'z' ? c : 0;
}

}  // namespace

Position positionOfCode(std::string_view code) {
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
    return offset(P::A, code[3] - 'A');
  if (int digit = numberAfter(code, "Digit", 0, 9); digit >= 0)
    return digit == 0 ? P::Digit0 : offset(P::Digit1, digit - 1);
  if (int digit = numberAfter(code, "Numpad", 0, 9); digit >= 0)
    return digit == 0 ? P::Keypad0 : offset(P::Keypad1, digit - 1);
  if (int number = numberAfter(code, "F", 1, 12); number >= 0) return offset(P::F1, number - 1);
  for (const auto& [name, position] : namedCodes)
    if (name == code) return position;
  return P::Unknown;
}

Position positionOfKey(std::string_view key) {
  if (key.size() == 1) {
    const char c = key[0];
    if (c >= 'a' && c <= 'z') return offset(P::A, c - 'a');
    if (c >= 'A' && c <= 'Z') return offset(P::A, c - 'A');
    if (c == '0') return P::Digit0;
    if (c >= '1' && c <= '9') return offset(P::Digit1, c - '1');
    if (c == ' ') return P::Space;
    return P::Unknown;
  }
  // Named keys whose key and code read the same; not the modifiers, whose
  // codes name a side.
  const Position p = positionOfCode(key);
  if (p == P::Space || (p >= P::LeftControl && p <= P::RightGui)) return P::Unknown;
  return p;
}

BrowserKeyTranslator::Result BrowserKeyTranslator::keyDown(const BrowserKey& event, std::uint32_t nowMs,
                                                           std::vector<KeyCode>& keys) {
  const bool noCode = event.code.empty() || event.code == "Unidentified";
  if (noCode && (event.key.empty() || event.key == "Unidentified" || event.key == "Process")) return Result::Ignored;
  const Position p = noCode ? positionOfKey(event.key) : positionOfCode(event.code);
  keys::Modifiers modifiers;
  // AltGr comes as AltGraph (on some systems with Ctrl and Alt as well).
  modifiers.altGr = event.has(BrowserKey::AltGraph);
  modifiers.shift = event.has(BrowserKey::Shift);
  modifiers.control = event.has(BrowserKey::Control) && !modifiers.altGr;
  modifiers.leftAlt = event.has(BrowserKey::Alt) && !modifiers.altGr;
  modifiers.gui = event.has(BrowserKey::Meta);
  modifiers.numLock = event.has(BrowserKey::NumLock);
  const char32_t character = singleCharacter(event.key);
  keys::Press press = keys::classifyPress(p, modifiers, lowerLetter(character));

  // The browser's repeats: ours come at the old rate instead; the browser
  // still must not act on them.
  const bool repeat = event.has(BrowserKey::Repeat);
  if (!repeat) typematic_.stop();  // the old keyboard repeats only the latest key
  auto deliver = [&](KeyCode code) {
    if (repeat) return;
    keys.push_back(code);
    typematic_.press(code, p, nowMs);
  };

  // A character without a position of its own (a soft keyboard's "é" or
  // "."): as text, when no Ctrl or Alt asks for a key instead.
  if (p == P::Unknown && noCode && character != 0 && !modifiers.control && !modifiers.leftAlt) {
    if (auto code = keys::textCode(character, 0)) deliver(*code);
    return Result::Used;
  }

  switch (press.kind) {
    case keys::Press::Kind::Nothing: return Result::Ignored;
    case keys::Press::Kind::FullScreen: return repeat ? Result::Used : Result::FullScreen;
    case keys::Press::Kind::AltDigit:
      if (!repeat) altDigits_.add(press.digit);
      return Result::Used;
    case keys::Press::Kind::Code: deliver(press.code); return Result::Used;
    case keys::Press::Kind::Text:
      if (press.altCode && (character == 0 || lowerLetter(character) == positionLetter(p))) {
        // Right Alt with no character of its own, or the key's plain letter: Alt.
        deliver(*press.altCode);
        return Result::Used;
      }
      // A dead key gives its character with the next press.
      if (character == 0) return Result::Ignored;
      if (auto code = keys::textCode(character, keys::pcScanCode(p))) deliver(*code);
      return Result::Used;
  }
  return Result::Ignored;
}

void BrowserKeyTranslator::text(std::string_view utf8, std::vector<KeyCode>& keys) {
  typematic_.stop();
  std::string_view rest = utf8;
  while (!rest.empty()) {
    const char32_t c = keys::nextCodePoint(rest);
    if (c == U'\r' || c == U'\n') {
      keys.push_back(console::keys::Enter);
      // One line break, however the field wrote it.
      if (c == U'\r' && !rest.empty() && rest.front() == '\n') rest.remove_prefix(1);
    } else if (c == U'\t') {
      keys.push_back(console::keys::Tab);
    } else if (auto code = keys::textCode(c, 0)) {
      keys.push_back(*code);
    }
  }
}

void BrowserKeyTranslator::keyUp(const BrowserKey& event, std::vector<KeyCode>& keys) {
  const Position p =
      event.code.empty() || event.code == "Unidentified" ? positionOfKey(event.key) : positionOfCode(event.code);
  if (keys::isAltKey(p))
    if (auto typed = altDigits_.release()) keys.push_back(*typed);
  typematic_.release(p);
}

void BrowserKeyTranslator::repeat(std::uint32_t nowMs, std::vector<KeyCode>& keys) {
  if (auto code = typematic_.due(nowMs)) keys.push_back(*code);
}

void BrowserKeyTranslator::reset() {
  typematic_.stop();
  altDigits_.reset();
}

}  // namespace platform::web
