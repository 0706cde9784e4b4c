// The PC keyboard's rules, shared by the front ends that get key positions
// and characters from a desktop (the window, the web page): which code a
// press gives, the old typematic repeat and the Alt+keypad decimal codes.
// Free of any toolkit: a position is a USB HID usage (page 7), which is
// what SDL's scancodes are and what a browser's KeyboardEvent.code names.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "runtime/keyboard.h"

namespace platform::keys {

// The key positions the PC keyboard had, by their USB usage number.
enum class Position : std::uint16_t {
  Unknown = 0,
  A = 4, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Digit1 = 30, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9, Digit0,
  Enter = 40, Escape, Backspace, Tab, Space, Minus, Equals, LeftBracket, RightBracket, Backslash,
  NonUsHash, Semicolon, Apostrophe, Grave, Comma, Period, Slash, CapsLock,
  F1 = 58, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  PrintScreen = 70, ScrollLock, Pause, Insert, Home, PageUp, Delete, End, PageDown, Right, Left, Down, Up,
  NumLock = 83, KeypadDivide, KeypadMultiply, KeypadMinus, KeypadPlus, KeypadEnter,
  Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9, Keypad0, KeypadPeriod,
  NonUsBackslash = 100,
  LeftControl = 224, LeftShift, LeftAlt, LeftGui, RightControl, RightShift, RightAlt, RightGui,
};
inline constexpr int positionCount = 232;

// The PC scan code (set 1) of a position; 0 where the PC had none.
std::uint8_t pcScanCode(Position position);

// The modifiers in effect at a press.
struct Modifiers {
  bool shift = false;
  bool control = false;
  bool leftAlt = false;  // Alt proper (right Alt too where it is no AltGr)
  bool altGr = false;    // right Alt, or the layout's third-level key
  bool gui = false;      // the desktop's own key
  bool numLock = false;
};

// What one press is.
struct Press {
  enum class Kind {
    Nothing,     // a modifier, a desktop key, a key without a code
    Code,        // `code`
    Text,        // the character the layout gives decides (textCode);
                 // with AltGr, `altCode` stands if no character of its own comes
    FullScreen,  // Alt+Enter: the front end's own
    AltDigit,    // a keypad digit with Alt held: `digit`
  };
  Kind kind = Kind::Nothing;
  runtime::KeyCode code{};
  std::optional<runtime::KeyCode> altCode;
  int digit = 0;
};

// `layoutLetter` is the letter the layout puts on the key (lower case,
// 'a'..'z'), or 0: Ctrl+letter follows the layout.
Press classifyPress(Position position, const Modifiers& modifiers, char32_t layoutLetter);

// The code of a typed character with the key's scan code (0 for text
// without a key); nothing for characters the PC set lacks and for control
// characters, which only the keys themselves give.
std::optional<runtime::KeyCode> textCode(char32_t character, std::uint8_t scan);

bool isAltKey(Position position);

// One code point from UTF-8, advancing `text`; malformed bytes give U+FFFD.
char32_t nextCodePoint(std::string_view& text);

// The old keyboard's typematic repeat: the latest key only, the first
// repeat after half a second, then 10.9 a second, only while it is held.
class Typematic {
 public:
  static constexpr std::uint32_t delayMs = 500;
  static constexpr std::uint32_t intervalMs = 92;

  void press(runtime::KeyCode code, Position position, std::uint32_t pressMs);
  void release(Position position) {
    if (held_ && position == position_) held_ = false;
  }
  void stop() { held_ = false; }
  // The repeat due at `nowMs`, if any (one at a time: after a stall it goes
  // on from now rather than catch up).
  std::optional<runtime::KeyCode> due(std::uint32_t nowMs);
  // Milliseconds until the next repeat; -1 when no key is held.
  std::int64_t millisecondsToNext(std::uint32_t nowMs) const;

 private:
  bool held_ = false;
  Position position_ = Position::Unknown;
  runtime::KeyCode code_{};
  std::uint32_t nextMs_ = 0;
};

// Alt held while keypad digits are typed: the decimal character code, given
// when Alt is released.
class AltDigits {
 public:
  void add(int digit) {
    // Only the value modulo 256 counts, and it must not overflow.
    value_ = (value_ * 10 + digit) % 256;
    ++count_;
  }
  // The code when digits were typed (0 is no key).
  std::optional<runtime::KeyCode> release();
  void reset() { value_ = count_ = 0; }

 private:
  int value_ = 0;
  int count_ = 0;
};

}  // namespace platform::keys
