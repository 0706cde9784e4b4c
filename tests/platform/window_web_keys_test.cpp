// The window and the page follow the same key rules: the same press, as SDL
// and as a browser report it, gives the same PC key codes.
#include <SDL2/SDL_events.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/web/web_keys.h"
#include "platform/window/key_translator.h"
#include "sdl_key_events.h"
#include "support/key_text.h"

namespace {

using test_support::describeKeys;

using platform::web::BrowserKey;
using platform::web::BrowserKeyTranslator;
using platform::window::KeyTranslator;
using runtime::KeyCode;

using test_support::down;
using test_support::text;
using test_support::up;

// A browser's keydown or keyup.
struct WebEvent {
  bool isDown = true;
  std::string code, key;
  unsigned flags = 0;
};
WebEvent press(std::string code, std::string key, unsigned flags = 0) { return {true, code, key, flags}; }
WebEvent release(std::string code, std::string key, unsigned flags = 0) { return {false, code, key, flags}; }

constexpr std::uint16_t lctrl = KMOD_LCTRL, lalt = KMOD_LALT, ralt = KMOD_RALT, shift = KMOD_LSHIFT, numLock = KMOD_NUM;
constexpr unsigned webShift = BrowserKey::Shift, webCtrl = BrowserKey::Control, webAlt = BrowserKey::Alt,
                   webMeta = BrowserKey::Meta, altGraph = BrowserKey::AltGraph, webRepeat = BrowserKey::Repeat,
                   webNumLock = BrowserKey::NumLock;

std::vector<KeyCode> throughWindow(const std::vector<SDL_Event>& events) {
  KeyTranslator translator;
  std::vector<KeyCode> keys;
  for (const SDL_Event& e : events) translator.handle(e, 0, keys);
  translator.endOfEvents(keys);
  return keys;
}

std::vector<KeyCode> throughPage(const std::vector<WebEvent>& events) {
  BrowserKeyTranslator translator;
  std::vector<KeyCode> keys;
  for (const WebEvent& e : events) {
    BrowserKey key{e.code, e.key, e.flags};
    if (e.isDown)
      translator.keyDown(key, 0, keys);
    else
      translator.keyUp(key, keys);
  }
  return keys;
}

struct SharedCase {
  const char* name;
  std::vector<SDL_Event> window;
  std::vector<WebEvent> page;
  std::vector<KeyCode> expected;
};

const std::vector<SharedCase>& sharedCases() {
  static const std::vector<SharedCase> cases = {
      // Characters as the layout gives them, with the key's scan code.
      {"letter", {down(SDL_SCANCODE_A, 'a'), text("a")}, {press("KeyA", "a")}, {{97, 30}}},
      {"capital", {down(SDL_SCANCODE_A, 'a', shift), text("A")}, {press("KeyA", "A", webShift)}, {{65, 30}}},
      {"digit", {down(SDL_SCANCODE_1, '1'), text("1")}, {press("Digit1", "1")}, {{49, 2}}},
      {"space", {down(SDL_SCANCODE_SPACE, ' '), text(" ")}, {press("Space", " ")}, {{32, 57}}},
      {"punctuation by layout",
       {down(SDL_SCANCODE_MINUS, '-', shift), text("_")},
       {press("Minus", "_", webShift)},
       {{95, 12}}},
      {"accented letter", {down(SDL_SCANCODE_2, 0xE9), text("\xC3\xA9")}, {press("Digit2", "\xC3\xA9")}, {{130, 3}}},
      {"pound sign",
       {down(SDL_SCANCODE_3, '3', shift), text("\xC2\xA3")},
       {press("Digit3", "\xC2\xA3", webShift)},
       {{156, 4}}},
      {"dead key then letter",
       {down(SDL_SCANCODE_LEFTBRACKET, SDLK_CARET), down(SDL_SCANCODE_E, 'e'), text("\xC3\xAA")},
       {press("BracketLeft", "Dead"), press("KeyE", "\xC3\xAA")},
       {{136, 18}}},
      {"character the PC set lacks",
       {down(SDL_SCANCODE_E, 'e', ralt), text("\xE2\x82\xAC")},
       {press("KeyE", "\xE2\x82\xAC", altGraph)},
       {}},

      // Keys with codes of their own.
      {"enter", {down(SDL_SCANCODE_RETURN, SDLK_RETURN)}, {press("Enter", "Enter")}, {{13, 28}}},
      {"keypad enter", {down(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER)}, {press("NumpadEnter", "Enter")}, {{13, 28}}},
      {"backspace", {down(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE)}, {press("Backspace", "Backspace")}, {{8, 14}}},
      {"tab", {down(SDL_SCANCODE_TAB, SDLK_TAB), text("\t")}, {press("Tab", "Tab")}, {{9, 15}}},
      {"shift+tab", {down(SDL_SCANCODE_TAB, SDLK_TAB, shift)}, {press("Tab", "Tab", webShift)}, {{0, 15}}},
      {"esc", {down(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE)}, {press("Escape", "Escape")}, {{27, 1}}},
      {"up", {down(SDL_SCANCODE_UP, SDLK_UP)}, {press("ArrowUp", "ArrowUp")}, {{0, 72}}},
      {"left", {down(SDL_SCANCODE_LEFT, SDLK_LEFT)}, {press("ArrowLeft", "ArrowLeft")}, {{0, 75}}},
      {"home", {down(SDL_SCANCODE_HOME, SDLK_HOME)}, {press("Home", "Home")}, {{0, 71}}},
      {"page down", {down(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN)}, {press("PageDown", "PageDown")}, {{0, 81}}},
      {"insert", {down(SDL_SCANCODE_INSERT, SDLK_INSERT)}, {press("Insert", "Insert")}, {{0, 82}}},
      {"delete", {down(SDL_SCANCODE_DELETE, SDLK_DELETE)}, {press("Delete", "Delete")}, {{0, 83}}},
      {"F1", {down(SDL_SCANCODE_F1, SDLK_F1)}, {press("F1", "F1")}, {{0, 59}}},
      {"F12", {down(SDL_SCANCODE_F12, SDLK_F12)}, {press("F12", "F12")}, {{0, 134}}},
      {"shift+F10", {down(SDL_SCANCODE_F10, SDLK_F10, shift)}, {press("F10", "F10", webShift)}, {{0, 93}}},
      {"ctrl+F11", {down(SDL_SCANCODE_F11, SDLK_F11, lctrl)}, {press("F11", "F11", webCtrl)}, {{0, 137}}},
      {"alt+F12", {down(SDL_SCANCODE_F12, SDLK_F12, lalt)}, {press("F12", "F12", webAlt)}, {{0, 140}}},
      {"ctrl+left", {down(SDL_SCANCODE_LEFT, SDLK_LEFT, lctrl)}, {press("ArrowLeft", "ArrowLeft", webCtrl)}, {{0, 115}}},
      {"ctrl+end", {down(SDL_SCANCODE_END, SDLK_END, lctrl)}, {press("End", "End", webCtrl)}, {{0, 117}}},

      // Ctrl: the letter as the layout has it, the scan code of the key.
      {"ctrl+c", {down(SDL_SCANCODE_C, 'c', lctrl)}, {press("KeyC", "c", webCtrl)}, {{3, 46}}},
      {"ctrl+a on a layout with A where Q is",
       {down(SDL_SCANCODE_Q, 'a', lctrl)},
       {press("KeyQ", "a", webCtrl)},
       {{1, 16}}},
      {"ctrl+shift+k", {down(SDL_SCANCODE_K, 'k', lctrl | shift)}, {press("KeyK", "K", webCtrl | webShift)}, {{11, 37}}},
      {"ctrl+2", {down(SDL_SCANCODE_2, '2', lctrl)}, {press("Digit2", "2", webCtrl)}, {{0, 3}}},
      {"ctrl+6", {down(SDL_SCANCODE_6, '6', lctrl)}, {press("Digit6", "6", webCtrl)}, {{30, 7}}},
      {"ctrl+enter", {down(SDL_SCANCODE_RETURN, SDLK_RETURN, lctrl)}, {press("Enter", "Enter", webCtrl)}, {{10, 28}}},
      {"ctrl+1 has no code", {down(SDL_SCANCODE_1, '1', lctrl), text("1")}, {press("Digit1", "1", webCtrl)}, {}},
      {"ctrl+pause is ctrl+break", {down(SDL_SCANCODE_PAUSE, SDLK_PAUSE, lctrl)}, {press("Pause", "Cancel", webCtrl)},
       {{0, 0}}},

      // Alt: the key's position, whatever the layout prints on it.
      {"alt+q", {down(SDL_SCANCODE_Q, 'q', lalt), text("q")}, {press("KeyQ", "q", webAlt)}, {{0, 16}}},
      {"alt+1", {down(SDL_SCANCODE_1, '1', lalt)}, {press("Digit1", "1", webAlt)}, {{0, 120}}},
      {"alt+minus", {down(SDL_SCANCODE_MINUS, '-', lalt)}, {press("Minus", "-", webAlt)}, {{0, 130}}},
      {"ctrl+alt+x is alt+x", {down(SDL_SCANCODE_X, 'x', lalt | lctrl)}, {press("KeyX", "x", webAlt | webCtrl)},
       {{0, 45}}},
      {"alt+enter is the front end's own",
       {down(SDL_SCANCODE_RETURN, SDLK_RETURN, lalt)},
       {press("Enter", "Enter", webAlt)},
       {}},

      // Right Alt: AltGr where the layout has one, else Alt.
      {"altgr character", {down(SDL_SCANCODE_Q, 'q', ralt), text("@")}, {press("KeyQ", "@", altGraph)}, {{64, 16}}},
      {"right alt typing the plain letter",
       {down(SDL_SCANCODE_Q, 'q', ralt), text("q")},
       {press("KeyQ", "q", altGraph)},
       {{0, 16}}},
      {"right alt without a character", {down(SDL_SCANCODE_W, 'w', ralt)}, {press("KeyW", "Unidentified", altGraph)},
       {{0, 17}}},
      {"right alt+F2", {down(SDL_SCANCODE_F2, SDLK_F2, ralt)}, {press("F2", "F2", altGraph)}, {{0, 105}}},

      // The keypad: digits with Num Lock, the cursor block without.
      {"keypad 4 with num lock",
       {down(SDL_SCANCODE_KP_4, SDLK_KP_4, numLock), text("4")},
       {press("Numpad4", "4", webNumLock)},
       {{52, 75}}},
      {"keypad 4 without num lock", {down(SDL_SCANCODE_KP_4, SDLK_KP_4)}, {press("Numpad4", "ArrowLeft")}, {{0, 75}}},
      {"shift+keypad 4 with num lock",
       {down(SDL_SCANCODE_KP_4, SDLK_KP_4, numLock | shift)},
       {press("Numpad4", "ArrowLeft", webNumLock | webShift)},
       {{0, 75}}},
      {"keypad 5 without num lock", {down(SDL_SCANCODE_KP_5, SDLK_KP_5)}, {press("Numpad5", "Clear")}, {}},
      {"keypad minus", {down(SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS), text("-")}, {press("NumpadSubtract", "-")},
       {{45, 74}}},
      {"ctrl+keypad 7", {down(SDL_SCANCODE_KP_7, SDLK_KP_7, lctrl)}, {press("Numpad7", "Home", webCtrl)}, {{0, 119}}},
      {"alt with keypad digits: the decimal code",
       {down(SDL_SCANCODE_LALT, SDLK_LALT, lalt), down(SDL_SCANCODE_KP_1, SDLK_KP_1, lalt | numLock),
        down(SDL_SCANCODE_KP_3, SDLK_KP_3, lalt | numLock), down(SDL_SCANCODE_KP_0, SDLK_KP_0, lalt | numLock),
        up(SDL_SCANCODE_LALT, SDLK_LALT)},
       {press("AltLeft", "Alt", webAlt), press("Numpad1", "1", webAlt | webNumLock),
        press("Numpad3", "3", webAlt | webNumLock), press("Numpad0", "0", webAlt | webNumLock),
        release("AltLeft", "Alt")},
       {{130, 0}}},
      {"alt with keypad digits beyond 255",
       {down(SDL_SCANCODE_KP_3, SDLK_KP_3, lalt), down(SDL_SCANCODE_KP_2, SDLK_KP_2, lalt),
        down(SDL_SCANCODE_KP_1, SDLK_KP_1, lalt), up(SDL_SCANCODE_LALT, SDLK_LALT)},
       {press("Numpad3", "3", webAlt), press("Numpad2", "2", webAlt), press("Numpad1", "1", webAlt),
        release("AltLeft", "Alt")},
       {{65, 0}}},

      // One press, one code.
      {"system repeats are dropped",
       {down(SDL_SCANCODE_A, 'a'), text("a"), down(SDL_SCANCODE_A, 'a', 0, true), text("a")},
       {press("KeyA", "a"), press("KeyA", "a", webRepeat), press("KeyA", "a", webRepeat)},
       {{97, 30}}},
      {"desktop keys", {down(SDL_SCANCODE_A, 'a', KMOD_LGUI), text("a")}, {press("KeyA", "a", webMeta)}, {}},
      {"modifiers alone",
       {down(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, shift), down(SDL_SCANCODE_LCTRL, SDLK_LCTRL, lctrl)},
       {press("ShiftLeft", "Shift", webShift), press("ControlLeft", "Control", webCtrl)},
       {}},
  };
  return cases;
}

TEST(WindowAndPageKeys, GiveTheSameCodesForTheSamePress) {
  for (const SharedCase& c : sharedCases()) {
    EXPECT_EQ(describeKeys(throughWindow(c.window)), describeKeys(c.expected)) << "window: " << c.name;
    EXPECT_EQ(describeKeys(throughPage(c.page)), describeKeys(c.expected)) << "page: " << c.name;
  }
}

}  // namespace
