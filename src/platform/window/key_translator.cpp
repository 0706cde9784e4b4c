#include "key_translator.h"

#include <SDL2/SDL_events.h>

#include <string_view>

namespace platform::window {

namespace {

using runtime::KeyCode;
namespace rules = platform::keys;
using rules::Position;

// SDL's scancodes are the USB usages that the shared rules number keys by.
static_assert(SDL_SCANCODE_A == static_cast<int>(Position::A));
static_assert(SDL_SCANCODE_RETURN == static_cast<int>(Position::Enter));
static_assert(SDL_SCANCODE_F12 == static_cast<int>(Position::F12));
static_assert(SDL_SCANCODE_KP_PERIOD == static_cast<int>(Position::KeypadPeriod));
static_assert(SDL_SCANCODE_NONUSBACKSLASH == static_cast<int>(Position::NonUsBackslash));
static_assert(SDL_SCANCODE_RGUI == static_cast<int>(Position::RightGui));

Position position(int scancode) {
  return scancode > 0 && scancode < rules::positionCount ? static_cast<Position>(scancode) : Position::Unknown;
}

}  // namespace

std::uint8_t pcScanCode(int scancode) { return rules::pcScanCode(position(scancode)); }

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
  if (fromKeyPress)
    typematic_.press(code, position(lastScancode_), lastPressMs_);
  else
    typematic_.stop();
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
  typematic_.stop();  // the old keyboard repeats only the latest key
  lastScancode_ = s;
  lastPressMs_ = nowMs;
  ignoreText_ = true;

  rules::Modifiers modifiers;
  modifiers.shift = mod & KMOD_SHIFT;
  modifiers.control = mod & KMOD_CTRL;
  modifiers.leftAlt = mod & KMOD_LALT;
  modifiers.altGr = mod & (KMOD_RALT | KMOD_MODE);
  modifiers.gui = mod & KMOD_GUI;
  modifiers.numLock = mod & KMOD_NUM;
  const SDL_Keycode sym = event.keysym.sym;
  const char32_t letter = sym >= SDLK_a && sym <= SDLK_z ? static_cast<char32_t>(sym) : 0;

  // Ctrl+S (the layout's S) is the window's: no key for the program.
  if (letter == 's' && modifiers.control && !modifiers.shift && !modifiers.leftAlt && !modifiers.altGr &&
      !modifiers.gui) {
    request = Request::SavePicture;
    return;
  }
  rules::Press press = rules::classifyPress(position(s), modifiers, letter);
  switch (press.kind) {
    case rules::Press::Kind::Nothing: return;
    case rules::Press::Kind::FullScreen: request = Request::ToggleFullScreen; return;
    case rules::Press::Kind::AltDigit: altDigits_.add(press.digit); return;
    case rules::Press::Kind::Text:
      ignoreText_ = false;
      textOfKeyPress_ = true;
      if (press.altCode) {
        altPending_ = true;
        pendingAltCode_ = *press.altCode;
        pendingPlain_ = static_cast<char32_t>(sym);
      }
      return;
    case rules::Press::Kind::Code: deliver(press.code, keys); return;
  }
}

void KeyTranslator::keyUp(const SDL_KeyboardEvent& event, std::vector<KeyCode>& keys) {
  const Position p = position(event.keysym.scancode);
  if (rules::isAltKey(p))
    if (auto typed = altDigits_.release()) keys.push_back(*typed);
  typematic_.release(p);
}

void KeyTranslator::text(const char* utf8, std::vector<KeyCode>& keys) {
  if (ignoreText_) return;
  std::vector<char32_t> points;
  for (std::string_view rest = utf8; !rest.empty();) points.push_back(rules::nextCodePoint(rest));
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
  for (char32_t point : points)
    if (auto code = rules::textCode(point, scan)) deliver(*code, keys, ofKeyPress);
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
  if (auto code = typematic_.due(nowMs)) keys.push_back(*code);
}

std::int64_t KeyTranslator::millisecondsToRepeat(std::uint32_t nowMs) const {
  return typematic_.millisecondsToNext(nowMs);
}

void KeyTranslator::reset() {
  typematic_.stop();
  altPending_ = false;
  altDigits_.reset();
  ignoreText_ = false;
  textOfKeyPress_ = false;
}

}  // namespace platform::window
