#include "key_translator.h"

#include <SDL2/SDL_events.h>

#include <array>
#include <optional>

#include "console/keys.h"
#include "graphics/pc_charset.h"

namespace platform::window {

namespace {

using console::extended;
using console::keys::key;
using runtime::KeyCode;
namespace keys = console::keys;

const std::array<std::uint8_t, SDL_NUM_SCANCODES>& scanTable() {
  static const auto table = [] {
    std::array<std::uint8_t, SDL_NUM_SCANCODES> t{};
    auto row = [&t](std::initializer_list<SDL_Scancode> keys, int first) {
      for (SDL_Scancode k : keys) t[k] = static_cast<std::uint8_t>(first++);
    };
    t[SDL_SCANCODE_ESCAPE] = 1;
    row({SDL_SCANCODE_1, SDL_SCANCODE_2, SDL_SCANCODE_3, SDL_SCANCODE_4, SDL_SCANCODE_5, SDL_SCANCODE_6, SDL_SCANCODE_7,
         SDL_SCANCODE_8, SDL_SCANCODE_9, SDL_SCANCODE_0, SDL_SCANCODE_MINUS, SDL_SCANCODE_EQUALS,
         SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_TAB},
        2);
    row({SDL_SCANCODE_Q, SDL_SCANCODE_W, SDL_SCANCODE_E, SDL_SCANCODE_R, SDL_SCANCODE_T, SDL_SCANCODE_Y, SDL_SCANCODE_U,
         SDL_SCANCODE_I, SDL_SCANCODE_O, SDL_SCANCODE_P, SDL_SCANCODE_LEFTBRACKET, SDL_SCANCODE_RIGHTBRACKET,
         SDL_SCANCODE_RETURN, SDL_SCANCODE_LCTRL},
        16);
    row({SDL_SCANCODE_A, SDL_SCANCODE_S, SDL_SCANCODE_D, SDL_SCANCODE_F, SDL_SCANCODE_G, SDL_SCANCODE_H, SDL_SCANCODE_J,
         SDL_SCANCODE_K, SDL_SCANCODE_L, SDL_SCANCODE_SEMICOLON, SDL_SCANCODE_APOSTROPHE, SDL_SCANCODE_GRAVE,
         SDL_SCANCODE_LSHIFT, SDL_SCANCODE_BACKSLASH},
        30);
    row({SDL_SCANCODE_Z, SDL_SCANCODE_X, SDL_SCANCODE_C, SDL_SCANCODE_V, SDL_SCANCODE_B, SDL_SCANCODE_N, SDL_SCANCODE_M,
         SDL_SCANCODE_COMMA, SDL_SCANCODE_PERIOD, SDL_SCANCODE_SLASH, SDL_SCANCODE_RSHIFT, SDL_SCANCODE_KP_MULTIPLY,
         SDL_SCANCODE_LALT, SDL_SCANCODE_SPACE, SDL_SCANCODE_CAPSLOCK},
        44);
    row({SDL_SCANCODE_F1, SDL_SCANCODE_F2, SDL_SCANCODE_F3, SDL_SCANCODE_F4, SDL_SCANCODE_F5, SDL_SCANCODE_F6,
         SDL_SCANCODE_F7, SDL_SCANCODE_F8, SDL_SCANCODE_F9, SDL_SCANCODE_F10, SDL_SCANCODE_NUMLOCKCLEAR,
         SDL_SCANCODE_SCROLLLOCK},
        59);
    row({SDL_SCANCODE_KP_7, SDL_SCANCODE_KP_8, SDL_SCANCODE_KP_9, SDL_SCANCODE_KP_MINUS, SDL_SCANCODE_KP_4,
         SDL_SCANCODE_KP_5, SDL_SCANCODE_KP_6, SDL_SCANCODE_KP_PLUS, SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_2,
         SDL_SCANCODE_KP_3, SDL_SCANCODE_KP_0, SDL_SCANCODE_KP_PERIOD},
        71);
    t[SDL_SCANCODE_NONUSHASH] = 43;  // where ISO boards put the backslash key
    t[SDL_SCANCODE_NONUSBACKSLASH] = 86;
    t[SDL_SCANCODE_F11] = 87;
    t[SDL_SCANCODE_F12] = 88;
    // The enhanced keyboard's second keys share the codes of the first.
    t[SDL_SCANCODE_KP_ENTER] = 28;
    t[SDL_SCANCODE_RCTRL] = 29;
    t[SDL_SCANCODE_KP_DIVIDE] = 53;
    t[SDL_SCANCODE_RALT] = 56;
    t[SDL_SCANCODE_HOME] = keys::Home.scan;
    t[SDL_SCANCODE_UP] = keys::Up.scan;
    t[SDL_SCANCODE_PAGEUP] = keys::PgUp.scan;
    t[SDL_SCANCODE_LEFT] = keys::Left.scan;
    t[SDL_SCANCODE_RIGHT] = keys::Right.scan;
    t[SDL_SCANCODE_END] = keys::End.scan;
    t[SDL_SCANCODE_DOWN] = keys::Down.scan;
    t[SDL_SCANCODE_PAGEDOWN] = keys::PgDn.scan;
    t[SDL_SCANCODE_INSERT] = keys::Ins.scan;
    t[SDL_SCANCODE_DELETE] = keys::Del.scan;
    return t;
  }();
  return table;
}

bool isLetter(SDL_Scancode s) { return s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z; }
bool isDigitRow(SDL_Scancode s) { return s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_0; }
bool isFunction(SDL_Scancode s) { return (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12); }
int functionNumber(SDL_Scancode s) { return s - SDL_SCANCODE_F1 + 1; }

// F1..F10 from `first`, F11 and F12 from `elevenTwelve`.
KeyCode functionKey(SDL_Scancode s, KeyCode first, KeyCode elevenTwelve) {
  int n = functionNumber(s);
  return extended(n <= 10 ? first.scan + n - 1 : elevenTwelve.scan + n - 11);
}

// The grey cursor block, and the keypad standing in for it.
std::optional<SDL_Scancode> cursorBlockKey(SDL_Scancode s) {
  // clang-format off
  switch (s) {
    case SDL_SCANCODE_HOME: case SDL_SCANCODE_KP_7: return SDL_SCANCODE_HOME;
    case SDL_SCANCODE_UP: case SDL_SCANCODE_KP_8: return SDL_SCANCODE_UP;
    case SDL_SCANCODE_PAGEUP: case SDL_SCANCODE_KP_9: return SDL_SCANCODE_PAGEUP;
    case SDL_SCANCODE_LEFT: case SDL_SCANCODE_KP_4: return SDL_SCANCODE_LEFT;
    case SDL_SCANCODE_RIGHT: case SDL_SCANCODE_KP_6: return SDL_SCANCODE_RIGHT;
    case SDL_SCANCODE_END: case SDL_SCANCODE_KP_1: return SDL_SCANCODE_END;
    case SDL_SCANCODE_DOWN: case SDL_SCANCODE_KP_2: return SDL_SCANCODE_DOWN;
    case SDL_SCANCODE_PAGEDOWN: case SDL_SCANCODE_KP_3: return SDL_SCANCODE_PAGEDOWN;
    case SDL_SCANCODE_INSERT: case SDL_SCANCODE_KP_0: return SDL_SCANCODE_INSERT;
    case SDL_SCANCODE_DELETE: case SDL_SCANCODE_KP_PERIOD: return SDL_SCANCODE_DELETE;
    default: return std::nullopt;
  }
  // clang-format on
}

bool isKeypadDigitOrPoint(SDL_Scancode s) { return s >= SDL_SCANCODE_KP_1 && s <= SDL_SCANCODE_KP_PERIOD; }
int keypadDigit(SDL_Scancode s) {
  if (s == SDL_SCANCODE_KP_0) return 0;
  if (s >= SDL_SCANCODE_KP_1 && s <= SDL_SCANCODE_KP_9) return s - SDL_SCANCODE_KP_1 + 1;
  return -1;
}

// Keys whose character comes with the text event.
bool givesText(SDL_Scancode s, bool numLockInEffect) {
  if (isLetter(s) || isDigitRow(s)) return true;
  // clang-format off
  switch (s) {
    case SDL_SCANCODE_MINUS: case SDL_SCANCODE_EQUALS: case SDL_SCANCODE_LEFTBRACKET:
    case SDL_SCANCODE_RIGHTBRACKET: case SDL_SCANCODE_BACKSLASH: case SDL_SCANCODE_NONUSHASH:
    case SDL_SCANCODE_SEMICOLON: case SDL_SCANCODE_APOSTROPHE: case SDL_SCANCODE_GRAVE:
    case SDL_SCANCODE_COMMA: case SDL_SCANCODE_PERIOD: case SDL_SCANCODE_SLASH:
    case SDL_SCANCODE_NONUSBACKSLASH: case SDL_SCANCODE_SPACE: case SDL_SCANCODE_KP_DIVIDE:
    case SDL_SCANCODE_KP_MULTIPLY: case SDL_SCANCODE_KP_MINUS: case SDL_SCANCODE_KP_PLUS:
      return true;
    default:
      return isKeypadDigitOrPoint(s) && numLockInEffect;
  }
  // clang-format on
}

std::optional<KeyCode> plainKey(SDL_Scancode s, bool shift) {
  if (isFunction(s)) {
    return shift ? functionKey(s, keys::ShiftF1, keys::ShiftF11) : functionKey(s, keys::F1, keys::F11);
  }
  if (auto block = cursorBlockKey(s)) return extended(pcScanCode(*block));
  // clang-format off
  switch (s) {
    case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: return keys::Enter;
    case SDL_SCANCODE_BACKSPACE: return keys::Backspace;
    case SDL_SCANCODE_TAB: return shift ? keys::ShiftTab : keys::Tab;
    case SDL_SCANCODE_ESCAPE: return keys::Esc;
    default: return std::nullopt;
  }
  // clang-format on
}

std::optional<KeyCode> controlKey(SDL_Scancode s, SDL_Keycode sym) {
  std::uint8_t scan = pcScanCode(s);
  // The letter as the layout has it.
  if (sym >= SDLK_a && sym <= SDLK_z) return key(sym - SDLK_a + 1, scan);
  if (isLetter(s)) return key(s - SDL_SCANCODE_A + 1, scan);
  if (isFunction(s)) return functionKey(s, keys::CtrlF1, keys::CtrlF11);
  if (auto block = cursorBlockKey(s)) {
    switch (*block) {
      case SDL_SCANCODE_LEFT: return keys::CtrlLeft;
      case SDL_SCANCODE_RIGHT: return keys::CtrlRight;
      case SDL_SCANCODE_END: return keys::CtrlEnd;
      case SDL_SCANCODE_PAGEDOWN: return keys::CtrlPgDn;
      case SDL_SCANCODE_HOME: return keys::CtrlHome;
      case SDL_SCANCODE_PAGEUP: return keys::CtrlPgUp;
      case SDL_SCANCODE_UP: return keys::CtrlUp;
      case SDL_SCANCODE_DOWN: return keys::CtrlDown;
      case SDL_SCANCODE_INSERT: return keys::CtrlIns;
      case SDL_SCANCODE_DELETE: return keys::CtrlDel;
      default: return std::nullopt;
    }
  }
  // clang-format off
  switch (s) {
    case SDL_SCANCODE_2: return keys::Ctrl2;
    case SDL_SCANCODE_6: return key(30, scan);
    case SDL_SCANCODE_MINUS: return key(31, scan);
    case SDL_SCANCODE_LEFTBRACKET: return key(27, scan);
    case SDL_SCANCODE_RIGHTBRACKET: return key(29, scan);
    case SDL_SCANCODE_BACKSLASH: return key(28, scan);
    case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: return keys::CtrlEnter;
    case SDL_SCANCODE_BACKSPACE: return key(127, scan);
    case SDL_SCANCODE_SPACE: return key(32, scan);
    case SDL_SCANCODE_TAB: return keys::CtrlTab;
    case SDL_SCANCODE_ESCAPE: return key(27, scan);
    case SDL_SCANCODE_KP_5: return keys::CtrlKeypad5;
    case SDL_SCANCODE_PAUSE: case SDL_SCANCODE_SCROLLLOCK: return keys::CtrlBreak;
    case SDL_SCANCODE_PRINTSCREEN: return keys::CtrlPrtSc;
    default: return std::nullopt;
  }
  // clang-format on
}

std::optional<KeyCode> altKey(SDL_Scancode s) {
  std::uint8_t scan = pcScanCode(s);
  // The key's position, whatever the layout prints on it.
  if (isLetter(s)) return extended(scan);
  if (isDigitRow(s)) return extended(keys::Alt1.scan + (s - SDL_SCANCODE_1));
  if (isFunction(s)) return functionKey(s, keys::AltF1, keys::AltF11);
  // clang-format off
  switch (s) {
    case SDL_SCANCODE_MINUS: return keys::AltMinus;
    case SDL_SCANCODE_EQUALS: return keys::AltEquals;
    case SDL_SCANCODE_HOME: return keys::AltHome;
    case SDL_SCANCODE_UP: return keys::AltUp;
    case SDL_SCANCODE_PAGEUP: return keys::AltPgUp;
    case SDL_SCANCODE_LEFT: return keys::AltLeft;
    case SDL_SCANCODE_RIGHT: return keys::AltRight;
    case SDL_SCANCODE_END: return keys::AltEnd;
    case SDL_SCANCODE_DOWN: return keys::AltDown;
    case SDL_SCANCODE_PAGEDOWN: return keys::AltPgDn;
    case SDL_SCANCODE_INSERT: return keys::AltIns;
    case SDL_SCANCODE_DELETE: return keys::AltDel;
    case SDL_SCANCODE_KP_DIVIDE: return keys::AltKeypadSlash;
    case SDL_SCANCODE_KP_ENTER: return keys::AltKeypadEnter;
    case SDL_SCANCODE_SPACE: return key(32, scan);
    case SDL_SCANCODE_BACKSPACE: case SDL_SCANCODE_ESCAPE: case SDL_SCANCODE_LEFTBRACKET:
    case SDL_SCANCODE_RIGHTBRACKET: case SDL_SCANCODE_SEMICOLON: case SDL_SCANCODE_APOSTROPHE:
    case SDL_SCANCODE_GRAVE: case SDL_SCANCODE_BACKSLASH: case SDL_SCANCODE_COMMA: case SDL_SCANCODE_PERIOD:
    case SDL_SCANCODE_SLASH: case SDL_SCANCODE_KP_MULTIPLY: case SDL_SCANCODE_KP_MINUS:
    case SDL_SCANCODE_KP_PLUS:
      return extended(scan);
    case SDL_SCANCODE_TAB: return keys::AltTab;
    default: return std::nullopt;
  }
  // clang-format on
}

bool isAltKey(SDL_Scancode s) { return s == SDL_SCANCODE_LALT || s == SDL_SCANCODE_RALT; }

// One code point from UTF-8; advances `p`. Malformed bytes give U+FFFD.
char32_t nextCodePoint(const unsigned char*& p) {
  unsigned char lead = *p++;
  if (lead < 0x80) return lead;
  int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (extra < 0) return U'\uFFFD';
  char32_t value = lead & (0x3F >> extra);
  for (int i = 0; i < extra; ++i) {
    if ((*p & 0xC0) != 0x80) return U'\uFFFD';
    value = value << 6 | (*p++ & 0x3F);
  }
  return value;
}

}  // namespace

std::uint8_t pcScanCode(int scancode) {
  if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return 0;
  return scanTable()[scancode];
}

KeyTranslator::Request KeyTranslator::handle(const SDL_Event& event, std::uint32_t nowMs, std::vector<KeyCode>& keys) {
  Request request = Request::None;
  switch (event.type) {
    case SDL_KEYDOWN: keyDown(event.key, nowMs, keys, request); break;
    case SDL_KEYUP: keyUp(event.key, keys); break;
    case SDL_TEXTINPUT: text(event.text.text, keys); break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) reset();
      break;
    default: break;
  }
  return request;
}

void KeyTranslator::deliver(KeyCode code, std::vector<KeyCode>& keys, bool fromKeyPress) {
  keys.push_back(code);
  // Text typed without a key press here (an input method) does not repeat.
  held_ = fromKeyPress;
  heldScancode_ = lastScancode_;
  heldCode_ = code;
  nextRepeatMs_ = lastPressMs_ + repeatDelayMs;
}

void KeyTranslator::keyDown(const SDL_KeyboardEvent& event, std::uint32_t nowMs, std::vector<KeyCode>& keys,
                            Request& request) {
  // The system's own repeats: ours come at the old rate instead.
  if (event.repeat) {
    ignoreText_ = true;
    return;
  }
  endOfEvents(keys);
  const SDL_Scancode s = event.keysym.scancode;
  const std::uint16_t mod = event.keysym.mod;
  held_ = false;  // the old keyboard repeats only the latest key
  lastScancode_ = s;
  lastPressMs_ = nowMs;
  ignoreText_ = true;

  const bool shift = mod & KMOD_SHIFT;
  const bool control = mod & KMOD_CTRL;
  const bool leftAlt = mod & KMOD_LALT;
  const bool altGr = mod & (KMOD_RALT | KMOD_MODE);

  if (mod & KMOD_GUI) return;  // the desktop's keys
  if ((leftAlt || altGr) && (s == SDL_SCANCODE_RETURN || s == SDL_SCANCODE_KP_ENTER)) {
    request = Request::ToggleFullScreen;
    return;
  }
  if ((leftAlt || altGr) && keypadDigit(s) >= 0) {
    altValue_ = altValue_ * 10 + keypadDigit(s);
    ++altDigits_;
    return;
  }

  std::optional<KeyCode> code;
  if (leftAlt) {
    code = altKey(s);
  } else if (control) {
    code = controlKey(s, event.keysym.sym);
  } else if (givesText(s, ((mod & KMOD_NUM) != 0) != shift)) {
    ignoreText_ = false;
    textOfKeyPress_ = true;
    if (altGr) {
      if (auto alt = altKey(s)) {
        altPending_ = true;
        pendingAltCode_ = *alt;
        pendingPlain_ = static_cast<char32_t>(event.keysym.sym);
      }
    }
    return;
  } else {
    code = altGr ? altKey(s) : plainKey(s, shift);
  }
  if (code) deliver(*code, keys);
}

void KeyTranslator::keyUp(const SDL_KeyboardEvent& event, std::vector<KeyCode>& keys) {
  const SDL_Scancode s = event.keysym.scancode;
  if (isAltKey(s) && altDigits_ > 0) {
    // The decimal code typed with Alt held on the keypad; 0 is no key.
    std::uint8_t value = static_cast<std::uint8_t>(altValue_ % 256);
    if (value != 0) keys.push_back(KeyCode{value, 0});
    altDigits_ = 0;
    altValue_ = 0;
  }
  if (held_ && s == heldScancode_) held_ = false;
}

void KeyTranslator::text(const char* utf8, std::vector<KeyCode>& keys) {
  if (ignoreText_) return;
  std::vector<char32_t> points;
  for (auto p = reinterpret_cast<const unsigned char*>(utf8); *p;) points.push_back(nextCodePoint(p));
  if (altPending_) {
    altPending_ = false;
    char32_t typed = points.size() == 1 ? points[0] : 0;
    if (typed >= U'A' && typed <= U'Z') typed += U'a' - U'A';
    // Right Alt that typed the key's own character was plain Alt.
    if (typed != 0 && typed == pendingPlain_) {
      deliver(pendingAltCode_, keys);
      return;
    }
  }
  const bool ofKeyPress = textOfKeyPress_ && points.size() == 1;
  std::uint8_t scan = ofKeyPress ? pcScanCode(lastScancode_) : 0;
  for (char32_t point : points) {
    int code = graphics::unicodeToPc(point);
    // Codes below 32 are the control keys' own; text cannot stand for them.
    if (code >= 32) deliver(KeyCode{static_cast<std::uint8_t>(code), scan}, keys, ofKeyPress);
  }
}

void KeyTranslator::endOfEvents(std::vector<KeyCode>& keys) {
  // A key's text comes with it; later text is typed without a key (an
  // input method, a compose sequence).
  ignoreText_ = false;
  textOfKeyPress_ = false;
  if (!altPending_) return;
  altPending_ = false;
  deliver(pendingAltCode_, keys);
}

void KeyTranslator::repeat(std::uint32_t nowMs, std::vector<KeyCode>& keys) {
  if (!held_ || static_cast<std::int32_t>(nowMs - nextRepeatMs_) < 0) return;
  keys.push_back(heldCode_);
  nextRepeatMs_ += repeatIntervalMs;
  // After a stall, go on from now rather than catch up.
  if (static_cast<std::int32_t>(nowMs - nextRepeatMs_) >= 0) nextRepeatMs_ = nowMs + repeatIntervalMs;
}

std::int64_t KeyTranslator::millisecondsToRepeat(std::uint32_t nowMs) const {
  if (!held_) return -1;
  std::int32_t left = static_cast<std::int32_t>(nextRepeatMs_ - nowMs);
  return left < 0 ? 0 : left;
}

void KeyTranslator::reset() {
  held_ = false;
  altPending_ = false;
  altDigits_ = 0;
  altValue_ = 0;
  ignoreText_ = false;
  textOfKeyPress_ = false;
}

}  // namespace platform::window
