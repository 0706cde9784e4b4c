#include "key_rules.h"

#include <array>
#include <initializer_list>

#include "console/keys.h"
#include "graphics/pc_charset.h"

namespace platform::keys {

namespace {

using console::extended;
using console::keys::key;
using runtime::KeyCode;
namespace pc = console::keys;
using P = Position;

constexpr int index(Position p) { return static_cast<int>(p); }

const std::array<std::uint8_t, positionCount>& scanTable() {
  static const auto table = [] {
    std::array<std::uint8_t, positionCount> t{};
    auto row = [&t](std::initializer_list<Position> keys, int first) {
      for (Position k : keys) t[index(k)] = static_cast<std::uint8_t>(first++);
    };
    t[index(P::Escape)] = 1;
    row({P::Digit1, P::Digit2, P::Digit3, P::Digit4, P::Digit5, P::Digit6, P::Digit7, P::Digit8, P::Digit9, P::Digit0,
         P::Minus, P::Equals, P::Backspace, P::Tab},
        2);
    row({P::Q, P::W, P::E, P::R, P::T, P::Y, P::U, P::I, P::O, P::P, P::LeftBracket, P::RightBracket, P::Enter,
         P::LeftControl},
        16);
    row({P::A, P::S, P::D, P::F, P::G, P::H, P::J, P::K, P::L, P::Semicolon, P::Apostrophe, P::Grave, P::LeftShift,
         P::Backslash},
        30);
    row({P::Z, P::X, P::C, P::V, P::B, P::N, P::M, P::Comma, P::Period, P::Slash, P::RightShift, P::KeypadMultiply,
         P::LeftAlt, P::Space, P::CapsLock},
        44);
    row({P::F1, P::F2, P::F3, P::F4, P::F5, P::F6, P::F7, P::F8, P::F9, P::F10, P::NumLock, P::ScrollLock}, 59);
    row({P::Keypad7, P::Keypad8, P::Keypad9, P::KeypadMinus, P::Keypad4, P::Keypad5, P::Keypad6, P::KeypadPlus,
         P::Keypad1, P::Keypad2, P::Keypad3, P::Keypad0, P::KeypadPeriod},
        71);
    t[index(P::NonUsHash)] = 43;  // where ISO boards put the backslash key
    t[index(P::NonUsBackslash)] = 86;
    t[index(P::F11)] = 87;
    t[index(P::F12)] = 88;
    // The enhanced keyboard's second keys share the codes of the first.
    t[index(P::KeypadEnter)] = 28;
    t[index(P::RightControl)] = 29;
    t[index(P::KeypadDivide)] = 53;
    t[index(P::RightAlt)] = 56;
    t[index(P::Home)] = pc::Home.scan;
    t[index(P::Up)] = pc::Up.scan;
    t[index(P::PageUp)] = pc::PgUp.scan;
    t[index(P::Left)] = pc::Left.scan;
    t[index(P::Right)] = pc::Right.scan;
    t[index(P::End)] = pc::End.scan;
    t[index(P::Down)] = pc::Down.scan;
    t[index(P::PageDown)] = pc::PgDn.scan;
    t[index(P::Insert)] = pc::Ins.scan;
    t[index(P::Delete)] = pc::Del.scan;
    return t;
  }();
  return table;
}

bool isLetter(Position p) { return p >= P::A && p <= P::Z; }
bool isDigitRow(Position p) { return p >= P::Digit1 && p <= P::Digit0; }
bool isFunction(Position p) { return p >= P::F1 && p <= P::F12; }
int functionNumber(Position p) { return index(p) - index(P::F1) + 1; }

// F1..F10 from `first`, F11 and F12 from `elevenTwelve`.
KeyCode functionKey(Position p, KeyCode first, KeyCode elevenTwelve) {
  int n = functionNumber(p);
  return extended(n <= 10 ? first.scan + n - 1 : elevenTwelve.scan + n - 11);
}

// The grey cursor block, and the keypad standing in for it.
std::optional<Position> cursorBlockKey(Position p) {
  // clang-format off
  switch (p) {
    case P::Home: case P::Keypad7: return P::Home;
    case P::Up: case P::Keypad8: return P::Up;
    case P::PageUp: case P::Keypad9: return P::PageUp;
    case P::Left: case P::Keypad4: return P::Left;
    case P::Right: case P::Keypad6: return P::Right;
    case P::End: case P::Keypad1: return P::End;
    case P::Down: case P::Keypad2: return P::Down;
    case P::PageDown: case P::Keypad3: return P::PageDown;
    case P::Insert: case P::Keypad0: return P::Insert;
    case P::Delete: case P::KeypadPeriod: return P::Delete;
    default: return std::nullopt;
  }
  // clang-format on
}

bool isKeypadDigitOrPoint(Position p) { return p >= P::Keypad1 && p <= P::KeypadPeriod; }
int keypadDigit(Position p) {
  if (p == P::Keypad0) return 0;
  if (p >= P::Keypad1 && p <= P::Keypad9) return index(p) - index(P::Keypad1) + 1;
  return -1;
}

// Keys whose character comes from the layout.
bool givesText(Position p, bool numLockInEffect) {
  if (isLetter(p) || isDigitRow(p)) return true;
  // clang-format off
  switch (p) {
    case P::Minus: case P::Equals: case P::LeftBracket: case P::RightBracket: case P::Backslash:
    case P::NonUsHash: case P::Semicolon: case P::Apostrophe: case P::Grave: case P::Comma: case P::Period:
    case P::Slash: case P::NonUsBackslash: case P::Space: case P::KeypadDivide: case P::KeypadMultiply:
    case P::KeypadMinus: case P::KeypadPlus:
      return true;
    default:
      return isKeypadDigitOrPoint(p) && numLockInEffect;
  }
  // clang-format on
}

std::optional<KeyCode> plainKey(Position p, bool shift) {
  if (isFunction(p)) return shift ? functionKey(p, pc::ShiftF1, pc::ShiftF11) : functionKey(p, pc::F1, pc::F11);
  if (auto block = cursorBlockKey(p)) return extended(pcScanCode(*block));
  switch (p) {
    case P::Enter:
    case P::KeypadEnter: return pc::Enter;
    case P::Backspace: return pc::Backspace;
    case P::Tab: return shift ? pc::ShiftTab : pc::Tab;
    case P::Escape: return pc::Esc;
    default: return std::nullopt;
  }
}

std::optional<KeyCode> controlKey(Position p, char32_t layoutLetter) {
  std::uint8_t scan = pcScanCode(p);
  // The letter as the layout has it.
  if (layoutLetter >= U'a' && layoutLetter <= U'z') return key(static_cast<int>(layoutLetter - U'a') + 1, scan);
  if (isLetter(p)) return key(index(p) - index(P::A) + 1, scan);
  if (isFunction(p)) return functionKey(p, pc::CtrlF1, pc::CtrlF11);
  if (auto block = cursorBlockKey(p)) {
    switch (*block) {
      case P::Left: return pc::CtrlLeft;
      case P::Right: return pc::CtrlRight;
      case P::End: return pc::CtrlEnd;
      case P::PageDown: return pc::CtrlPgDn;
      case P::Home: return pc::CtrlHome;
      case P::PageUp: return pc::CtrlPgUp;
      case P::Up: return pc::CtrlUp;
      case P::Down: return pc::CtrlDown;
      case P::Insert: return pc::CtrlIns;
      case P::Delete: return pc::CtrlDel;
      default: return std::nullopt;
    }
  }
  // clang-format off
  switch (p) {
    case P::Digit2: return pc::Ctrl2;
    case P::Digit6: return key(30, scan);
    case P::Minus: return key(31, scan);
    case P::LeftBracket: return key(27, scan);
    case P::RightBracket: return key(29, scan);
    case P::Backslash: return key(28, scan);
    case P::Enter: case P::KeypadEnter: return pc::CtrlEnter;
    case P::Backspace: return key(127, scan);
    case P::Space: return key(32, scan);
    case P::Tab: return pc::CtrlTab;
    case P::Escape: return key(27, scan);
    case P::Keypad5: return pc::CtrlKeypad5;
    case P::Pause: case P::ScrollLock: return pc::CtrlBreak;
    case P::PrintScreen: return pc::CtrlPrtSc;
    default: return std::nullopt;
  }
  // clang-format on
}

std::optional<KeyCode> altKey(Position p) {
  std::uint8_t scan = pcScanCode(p);
  // The key's position, whatever the layout prints on it.
  if (isLetter(p)) return extended(scan);
  if (isDigitRow(p)) return extended(pc::Alt1.scan + (index(p) - index(P::Digit1)));
  if (isFunction(p)) return functionKey(p, pc::AltF1, pc::AltF11);
  // clang-format off
  switch (p) {
    case P::Minus: return pc::AltMinus;
    case P::Equals: return pc::AltEquals;
    case P::Home: return pc::AltHome;
    case P::Up: return pc::AltUp;
    case P::PageUp: return pc::AltPgUp;
    case P::Left: return pc::AltLeft;
    case P::Right: return pc::AltRight;
    case P::End: return pc::AltEnd;
    case P::Down: return pc::AltDown;
    case P::PageDown: return pc::AltPgDn;
    case P::Insert: return pc::AltIns;
    case P::Delete: return pc::AltDel;
    case P::KeypadDivide: return pc::AltKeypadSlash;
    case P::KeypadEnter: return pc::AltKeypadEnter;
    case P::Space: return key(32, scan);
    case P::Backspace: case P::Escape: case P::LeftBracket: case P::RightBracket: case P::Semicolon:
    case P::Apostrophe: case P::Grave: case P::Backslash: case P::Comma: case P::Period: case P::Slash:
    case P::KeypadMultiply: case P::KeypadMinus: case P::KeypadPlus:
      return extended(scan);
    case P::Tab: return pc::AltTab;
    default: return std::nullopt;
  }
  // clang-format on
}

}  // namespace

std::uint8_t pcScanCode(Position position) {
  int i = index(position);
  if (i < 0 || i >= positionCount) return 0;
  return scanTable()[static_cast<std::size_t>(i)];
}

Press classifyPress(Position p, const Modifiers& mod, char32_t layoutLetter) {
  Press press;
  if (mod.gui) return press;  // the desktop's keys
  const bool anyAlt = mod.leftAlt || mod.altGr;
  if (anyAlt && (p == P::Enter || p == P::KeypadEnter)) {
    press.kind = Press::Kind::FullScreen;
    return press;
  }
  if (anyAlt && keypadDigit(p) >= 0) {
    press.kind = Press::Kind::AltDigit;
    press.digit = keypadDigit(p);
    return press;
  }
  std::optional<KeyCode> code;
  if (mod.leftAlt) {
    code = altKey(p);
  } else if (mod.control) {
    code = controlKey(p, layoutLetter);
  } else if (givesText(p, mod.numLock != mod.shift)) {
    press.kind = Press::Kind::Text;
    if (mod.altGr) press.altCode = altKey(p);
    return press;
  } else {
    code = mod.altGr ? altKey(p) : plainKey(p, mod.shift);
  }
  if (code) {
    press.kind = Press::Kind::Code;
    press.code = *code;
  }
  return press;
}

std::optional<KeyCode> textCode(char32_t character, std::uint8_t scan) {
  int code = graphics::unicodeToPc(character);
  // Codes below 32 are the control keys' own; text cannot stand for them.
  if (code < 32) return std::nullopt;
  return KeyCode{static_cast<std::uint8_t>(code), scan};
}

bool isAltKey(Position p) { return p == P::LeftAlt || p == P::RightAlt; }

char32_t nextCodePoint(std::string_view& text) {
  auto take = [&text] {
    auto byte = static_cast<unsigned char>(text.front());
    text.remove_prefix(1);
    return byte;
  };
  unsigned char lead = take();
  if (lead < 0x80) return lead;
  int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (extra < 0) return U'\uFFFD';
  char32_t value = lead & (0x3F >> extra);
  for (int i = 0; i < extra; ++i) {
    if (text.empty() || (static_cast<unsigned char>(text.front()) & 0xC0) != 0x80) return U'\uFFFD';
    value = value << 6 | (take() & 0x3F);
  }
  return value;
}

void Typematic::press(KeyCode code, Position position, std::uint32_t pressMs) {
  held_ = true;
  position_ = position;
  code_ = code;
  nextMs_ = pressMs + delayMs;
}

std::optional<KeyCode> Typematic::due(std::uint32_t nowMs) {
  if (!held_ || static_cast<std::int32_t>(nowMs - nextMs_) < 0) return std::nullopt;
  nextMs_ += intervalMs;
  if (static_cast<std::int32_t>(nowMs - nextMs_) >= 0) nextMs_ = nowMs + intervalMs;
  return code_;
}

std::int64_t Typematic::millisecondsToNext(std::uint32_t nowMs) const {
  if (!held_) return -1;
  std::int32_t left = static_cast<std::int32_t>(nextMs_ - nowMs);
  return left < 0 ? 0 : left;
}

std::optional<KeyCode> AltDigits::release() {
  if (count_ == 0) return std::nullopt;
  auto value = static_cast<std::uint8_t>(value_);
  reset();
  if (value == 0) return std::nullopt;
  return KeyCode{value, 0};
}

}  // namespace platform::keys
