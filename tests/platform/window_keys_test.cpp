/*
 * Hand-built SDL events go through a KeyTranslator, and the key codes that come out are compared
 * with those of the PC keyboard. Events enter through handle, which appends finished codes to the
 * caller's vector and returns any request meant for the window itself. endOfEvents then closes the
 * batch, so that a press still waiting for its text is settled. The table covers single presses
 * and short sequences, one translator per row; the tests after it keep one translator across
 * several steps to check requests, repeats and loss of focus. Time is passed in as plain
 * milliseconds, so no test waits for a real clock.
 */
#include <SDL2/SDL_events.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/window/key_translator.h"
#include "sdl_key_events.h"
#include "support/key_text.h"

namespace {

using test_support::describeKeys;

using platform::window::KeyTranslator;
using runtime::KeyCode;

using test_support::down;
using test_support::text;
using test_support::up;

// Runs one batch the way an event loop would: all events in order, then a single endOfEvents. The
// order matters for a key whose meaning depends on the text after it. Right Alt with Q gives {64,
// 16} if "@" follows, but right Alt with W and no text must still come out as {0, 17}, and only
// the end of the batch shows that no text is coming.
std::vector<KeyCode> translate(KeyTranslator& translator, const std::vector<SDL_Event>& events) {
  std::vector<KeyCode> keys;
  // Every event carries time 0, which is enough because repeat is not called here. The returned
  // request is dropped, so the row for Alt+Enter proves only that no key comes out; the request
  // has a test of its own.
  for (const SDL_Event& e : events) translator.handle(e, 0, keys);
  translator.endOfEvents(keys);
  return keys;
}

// One row of the table: what the system sends for a press or a short sequence, and the codes the
// program must receive for it.
struct KeyCase {
  const char* name;
  std::vector<SDL_Event> events;
  // Pairs of character and PC scan code, in order of arrival. A key without a character has 0
  // first, as {0, 72} for the up arrow; a character that no single key accounts for has 0 second,
  // as {97, 0} for text alone. An empty list means the events must produce nothing at all.
  std::vector<KeyCode> expected;
};

// Modifier bits as SDL puts them in a key event, combined with | where several are held. Left and
// right Alt stay apart because they translate differently: with the text "q", Q gives {0, 16}
// under either, but with "@" right Alt gives the character.
constexpr std::uint16_t lctrl = KMOD_LCTRL, lalt = KMOD_LALT, ralt = KMOD_RALT, shift = KMOD_LSHIFT, numLock = KMOD_NUM;

// The text event that SDL sends after the key event, where the system
// gives one: both arrive, and the code must come once.
const std::vector<KeyCase>& keyCases() {
  // Built once, on the first call. Text is written as UTF-8 bytes while the expected characters
  // are numbers in the PC set, so the two bytes C3 A9 become the single 130. For Alt with keypad
  // digits, the digits add up to a decimal number that is sent when Alt is released, keeping only
  // its low byte: 1, 3, 0 gives 130, and 3, 2, 1 gives 321 - 256 = 65.
  static const std::vector<KeyCase> cases = {
      // Characters come from the text, with the key's PC scan code.
      {"letter", {down(SDL_SCANCODE_A, 'a'), text("a")}, {{97, 30}}},
      {"capital", {down(SDL_SCANCODE_A, 'a', shift), text("A")}, {{65, 30}}},
      {"digit", {down(SDL_SCANCODE_1, '1'), text("1")}, {{49, 2}}},
      {"space", {down(SDL_SCANCODE_SPACE, ' '), text(" ")}, {{32, 57}}},
      {"punctuation by layout", {down(SDL_SCANCODE_MINUS, '-', shift), text("_")}, {{95, 12}}},
      {"accented letter", {down(SDL_SCANCODE_2, 0xE9), text("\xC3\xA9")}, {{130, 3}}},
      {"pound sign", {down(SDL_SCANCODE_3, '3', shift), text("\xC2\xA3")}, {{156, 4}}},
      {"dead key then letter",
       {down(SDL_SCANCODE_LEFTBRACKET, SDLK_CARET), down(SDL_SCANCODE_E, 'e'), text("\xC3\xAA")},
       {{136, 18}}},
      {"character the PC set lacks", {down(SDL_SCANCODE_E, 'e', ralt), text("\xE2\x82\xAC")}, {}},
      {"text without a key", {text("ab")}, {{97, 0}, {98, 0}}},
      {"composed text of two characters",
       {down(SDL_SCANCODE_SPACE, ' '), text("\xC3\xBC\xC3\xB1")},
       {{129, 0}, {164, 0}}},

      // Keys with codes of their own.
      {"enter", {down(SDL_SCANCODE_RETURN, SDLK_RETURN)}, {{13, 28}}},
      {"keypad enter", {down(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER)}, {{13, 28}}},
      {"backspace", {down(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE)}, {{8, 14}}},
      {"tab", {down(SDL_SCANCODE_TAB, SDLK_TAB), text("\t")}, {{9, 15}}},
      {"shift+tab", {down(SDL_SCANCODE_TAB, SDLK_TAB, shift)}, {{0, 15}}},
      {"esc", {down(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE)}, {{27, 1}}},
      {"up", {down(SDL_SCANCODE_UP, SDLK_UP)}, {{0, 72}}},
      {"down", {down(SDL_SCANCODE_DOWN, SDLK_DOWN)}, {{0, 80}}},
      {"left", {down(SDL_SCANCODE_LEFT, SDLK_LEFT)}, {{0, 75}}},
      {"right", {down(SDL_SCANCODE_RIGHT, SDLK_RIGHT)}, {{0, 77}}},
      {"shift+right", {down(SDL_SCANCODE_RIGHT, SDLK_RIGHT, shift)}, {{0, 77}}},
      {"home", {down(SDL_SCANCODE_HOME, SDLK_HOME)}, {{0, 71}}},
      {"end", {down(SDL_SCANCODE_END, SDLK_END)}, {{0, 79}}},
      {"page up", {down(SDL_SCANCODE_PAGEUP, SDLK_PAGEUP)}, {{0, 73}}},
      {"page down", {down(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN)}, {{0, 81}}},
      {"insert", {down(SDL_SCANCODE_INSERT, SDLK_INSERT)}, {{0, 82}}},
      {"delete", {down(SDL_SCANCODE_DELETE, SDLK_DELETE)}, {{0, 83}}},
      {"F1", {down(SDL_SCANCODE_F1, SDLK_F1)}, {{0, 59}}},
      {"F10", {down(SDL_SCANCODE_F10, SDLK_F10)}, {{0, 68}}},
      {"F11", {down(SDL_SCANCODE_F11, SDLK_F11)}, {{0, 133}}},
      {"F12", {down(SDL_SCANCODE_F12, SDLK_F12)}, {{0, 134}}},
      {"shift+F1", {down(SDL_SCANCODE_F1, SDLK_F1, shift)}, {{0, 84}}},
      {"shift+F10", {down(SDL_SCANCODE_F10, SDLK_F10, shift)}, {{0, 93}}},
      {"ctrl+F1", {down(SDL_SCANCODE_F1, SDLK_F1, lctrl)}, {{0, 94}}},
      {"ctrl+F10", {down(SDL_SCANCODE_F10, SDLK_F10, lctrl)}, {{0, 103}}},
      {"alt+F1", {down(SDL_SCANCODE_F1, SDLK_F1, lalt)}, {{0, 104}}},
      {"alt+F10", {down(SDL_SCANCODE_F10, SDLK_F10, lalt)}, {{0, 113}}},
      {"shift+F11", {down(SDL_SCANCODE_F11, SDLK_F11, shift)}, {{0, 135}}},
      {"shift+F12", {down(SDL_SCANCODE_F12, SDLK_F12, shift)}, {{0, 136}}},
      {"ctrl+F11", {down(SDL_SCANCODE_F11, SDLK_F11, lctrl)}, {{0, 137}}},
      {"ctrl+F12", {down(SDL_SCANCODE_F12, SDLK_F12, KMOD_RCTRL)}, {{0, 138}}},
      {"alt+F11", {down(SDL_SCANCODE_F11, SDLK_F11, lalt)}, {{0, 139}}},
      {"alt+F12", {down(SDL_SCANCODE_F12, SDLK_F12, lalt)}, {{0, 140}}},
      {"ctrl+left", {down(SDL_SCANCODE_LEFT, SDLK_LEFT, lctrl)}, {{0, 115}}},
      {"ctrl+right", {down(SDL_SCANCODE_RIGHT, SDLK_RIGHT, lctrl)}, {{0, 116}}},
      {"ctrl+end", {down(SDL_SCANCODE_END, SDLK_END, lctrl)}, {{0, 117}}},
      {"ctrl+page down", {down(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, lctrl)}, {{0, 118}}},
      {"ctrl+home", {down(SDL_SCANCODE_HOME, SDLK_HOME, lctrl)}, {{0, 119}}},
      {"ctrl+page up", {down(SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, lctrl)}, {{0, 132}}},
      {"ctrl+print screen", {down(SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, lctrl)}, {{0, 114}}},

      // Ctrl: the letter as the layout has it, the scan code of the key.
      {"ctrl+a", {down(SDL_SCANCODE_A, 'a', lctrl)}, {{1, 30}}},
      {"ctrl+c, with the text some systems send", {down(SDL_SCANCODE_C, 'c', lctrl), text("c")}, {{3, 46}}},
      {"ctrl+z", {down(SDL_SCANCODE_Z, 'z', KMOD_RCTRL)}, {{26, 44}}},
      {"ctrl+a on a layout with A where Q is", {down(SDL_SCANCODE_Q, 'a', lctrl)}, {{1, 16}}},
      {"ctrl+shift+k", {down(SDL_SCANCODE_K, 'k', lctrl | shift)}, {{11, 37}}},
      {"ctrl+2", {down(SDL_SCANCODE_2, '2', lctrl)}, {{0, 3}}},
      {"ctrl+6", {down(SDL_SCANCODE_6, '6', lctrl)}, {{30, 7}}},
      {"ctrl+minus", {down(SDL_SCANCODE_MINUS, '-', lctrl)}, {{31, 12}}},
      {"ctrl+]", {down(SDL_SCANCODE_RIGHTBRACKET, ']', lctrl)}, {{29, 27}}},
      {"ctrl+backslash", {down(SDL_SCANCODE_BACKSLASH, '\\', lctrl)}, {{28, 43}}},
      {"ctrl+enter", {down(SDL_SCANCODE_RETURN, SDLK_RETURN, lctrl)}, {{10, 28}}},
      {"ctrl+1 has no code", {down(SDL_SCANCODE_1, '1', lctrl), text("1")}, {}},
      {"ctrl+pause is ctrl+break", {down(SDL_SCANCODE_PAUSE, SDLK_PAUSE, lctrl)}, {{0, 0}}},
      {"pause alone", {down(SDL_SCANCODE_PAUSE, SDLK_PAUSE)}, {}},

      // Alt: the key's position, with the text that X sends along dropped.
      {"alt+q", {down(SDL_SCANCODE_Q, 'q', lalt), text("q")}, {{0, 16}}},
      {"alt+p", {down(SDL_SCANCODE_P, 'p', lalt)}, {{0, 25}}},
      {"alt+a", {down(SDL_SCANCODE_A, 'a', lalt)}, {{0, 30}}},
      {"alt+l", {down(SDL_SCANCODE_L, 'l', lalt)}, {{0, 38}}},
      {"alt+z", {down(SDL_SCANCODE_Z, 'z', lalt)}, {{0, 44}}},
      {"alt+m", {down(SDL_SCANCODE_M, 'm', lalt | shift), text("M")}, {{0, 50}}},
      {"alt+1", {down(SDL_SCANCODE_1, '1', lalt)}, {{0, 120}}},
      {"alt+9", {down(SDL_SCANCODE_9, '9', lalt)}, {{0, 128}}},
      {"alt+0", {down(SDL_SCANCODE_0, '0', lalt)}, {{0, 129}}},
      {"alt+minus", {down(SDL_SCANCODE_MINUS, '-', lalt)}, {{0, 130}}},
      {"alt+equals", {down(SDL_SCANCODE_EQUALS, '=', lalt)}, {{0, 131}}},
      {"ctrl+alt+x is alt+x", {down(SDL_SCANCODE_X, 'x', lalt | lctrl)}, {{0, 45}}},
      {"alt+enter is the window's own", {down(SDL_SCANCODE_RETURN, SDLK_RETURN, lalt)}, {}},

      // Right Alt: AltGr where the layout has one, else Alt.
      {"altgr character", {down(SDL_SCANCODE_Q, 'q', ralt), text("@")}, {{64, 16}}},
      {"right alt typing the plain letter", {down(SDL_SCANCODE_Q, 'q', ralt), text("q")}, {{0, 16}}},
      {"right alt without text", {down(SDL_SCANCODE_W, 'w', ralt)}, {{0, 17}}},
      {"right alt without text, then a letter",
       {down(SDL_SCANCODE_W, 'w', ralt), up(SDL_SCANCODE_W, 'w', ralt), down(SDL_SCANCODE_B, 'b'), text("b")},
       {{0, 17}, {98, 48}}},
      {"right alt+F2", {down(SDL_SCANCODE_F2, SDLK_F2, ralt)}, {{0, 105}}},

      // The keypad: digits with Num Lock, the cursor block without.
      {"keypad 4 with num lock", {down(SDL_SCANCODE_KP_4, SDLK_KP_4, numLock), text("4")}, {{52, 75}}},
      {"keypad 4 without num lock", {down(SDL_SCANCODE_KP_4, SDLK_KP_4)}, {{0, 75}}},
      {"shift+keypad 4 with num lock", {down(SDL_SCANCODE_KP_4, SDLK_KP_4, numLock | shift)}, {{0, 75}}},
      {"keypad point without num lock", {down(SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD)}, {{0, 83}}},
      {"keypad 5 without num lock", {down(SDL_SCANCODE_KP_5, SDLK_KP_5)}, {}},
      {"keypad minus", {down(SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS), text("-")}, {{45, 74}}},
      {"ctrl+keypad 7", {down(SDL_SCANCODE_KP_7, SDLK_KP_7, lctrl)}, {{0, 119}}},
      {"alt with keypad digits: the decimal code",
       {down(SDL_SCANCODE_LALT, SDLK_LALT, lalt), down(SDL_SCANCODE_KP_1, SDLK_KP_1, lalt | numLock),
        down(SDL_SCANCODE_KP_3, SDLK_KP_3, lalt | numLock), down(SDL_SCANCODE_KP_0, SDLK_KP_0, lalt | numLock),
        up(SDL_SCANCODE_LALT, SDLK_LALT)},
       {{130, 0}}},
      {"alt with keypad digits beyond 255",
       {down(SDL_SCANCODE_KP_3, SDLK_KP_3, lalt), down(SDL_SCANCODE_KP_2, SDLK_KP_2, lalt),
        down(SDL_SCANCODE_KP_1, SDLK_KP_1, lalt), up(SDL_SCANCODE_LALT, SDLK_LALT)},
       {{65, 0}}},

      // One press, one code.
      {"system repeats are dropped",
       {down(SDL_SCANCODE_A, 'a'), text("a"), down(SDL_SCANCODE_A, 'a', 0, true), text("a"),
        down(SDL_SCANCODE_A, 'a', 0, true), text("a")},
       {{97, 30}}},
      {"desktop keys", {down(SDL_SCANCODE_A, 'a', KMOD_LGUI), text("a")}, {}},
      {"modifiers alone",
       {down(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, shift), down(SDL_SCANCODE_LCTRL, SDLK_LCTRL, lctrl)},
       {}},
  };
  // The table has static storage, so this reference and references to its rows stay valid after
  // the call.
  return cases;
}

TEST(WindowKeys, TranslatesEveryKeyOfTheTable) {
  for (const KeyCase& c : keyCases()) {
    // A new translator for each row, since many rows end with the key still down. A shared one
    // would carry that held key, or unfinished Alt digits, into the next row.
    KeyTranslator translator;
    std::vector<KeyCode> keys = translate(translator, c.events);
    // Both sides are turned into text first, so a failure shows readable codes next to the name of
    // the row.
    EXPECT_EQ(describeKeys(keys), describeKeys(c.expected)) << c.name;
  }
}

// The request comes back as the return value and the codes go into the vector, so both have to be
// checked. Either Alt key with either Enter key must work, including right Alt, which elsewhere
// may act as AltGr.
TEST(WindowKeys, AltEnterAsksForFullScreenAndGivesNoKey) {
  KeyTranslator translator;
  std::vector<KeyCode> keys;
  EXPECT_EQ(translator.handle(down(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_RALT), 0, keys),
            KeyTranslator::Request::ToggleFullScreen);
  EXPECT_EQ(translator.handle(down(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_LALT), 0, keys),
            KeyTranslator::Request::ToggleFullScreen);
  // Enter was never released after the first press, yet this counts as a new press because the
  // event is not marked as a repeat. Its own modifiers decide, so the earlier Alt has no effect.
  EXPECT_EQ(translator.handle(down(SDL_SCANCODE_RETURN, SDLK_RETURN), 0, keys), KeyTranslator::Request::None);
  // endOfEvents has not been called: Enter needs no text, so its code must be there as soon as
  // handle returns. Exactly one code also shows that the two Alt presses left nothing behind.
  EXPECT_EQ(describeKeys(keys), describeKeys({{13, 28}}));
}

// Ctrl+S is recognised by the letter of the layout, not by the position of the key, and only while
// Ctrl is the sole modifier.
TEST(WindowKeys, CtrlSSavesThePictureAndGivesNoKey) {
  KeyTranslator translator;
  std::vector<KeyCode> keys;
  // The layout's S, wherever it lies (here on the QWERTY key O).
  EXPECT_EQ(translator.handle(down(SDL_SCANCODE_O, SDLK_s, KMOD_LCTRL), 0, keys), KeyTranslator::Request::SavePicture);
  translator.handle(up(SDL_SCANCODE_O, SDLK_s, KMOD_LCTRL), 10, keys);
  EXPECT_EQ(translator.handle(down(SDL_SCANCODE_S, SDLK_s, KMOD_RCTRL), 20, keys), KeyTranslator::Request::SavePicture);
  // Closing the batch before the check makes sure that no code for S was merely held back.
  translator.endOfEvents(keys);
  EXPECT_TRUE(keys.empty()) << describeKeys(keys);
  // With another modifier it is the program's key as before.
  EXPECT_EQ(translator.handle(down(SDL_SCANCODE_S, SDLK_s, KMOD_LCTRL | KMOD_LSHIFT), 30, keys),
            KeyTranslator::Request::None);
  // Ctrl with another letter makes no request, so it is S that matters and not Ctrl alone.
  EXPECT_EQ(translator.handle(down(SDL_SCANCODE_D, SDLK_d, KMOD_LCTRL), 40, keys), KeyTranslator::Request::None);
  translator.endOfEvents(keys);
  // A control code is the letter's place in the alphabet: S is the 19th and D the 4th. Shift does
  // not change it, and the second number is still the key's scan code.
  EXPECT_EQ(describeKeys(keys), describeKeys({{19, 31}, {4, 32}}));
}

// The old keyboard's typematic: the first repeat after half a second, then
// 10.9 a second, only for the latest key and only while it is held.
TEST(WindowKeys, HeldKeyRepeatsAtTheOldRate) {
  KeyTranslator translator;
  std::vector<KeyCode> keys;
  // Pressed at 1000, so the first repeat falls due at 1000 + 500 = 1500.
  translator.handle(down(SDL_SCANCODE_B, 'b'), 1000, keys);
  translator.handle(text("b"), 1000, keys);
  translator.endOfEvents(keys);
  // The counts below build on this single code, so the test stops here if the press and its text
  // gave none or two.
  ASSERT_EQ(keys.size(), 1u);

  // One millisecond too early: nothing may be added, and the wait still to go is 1500 - 1499 = 1.
  translator.repeat(1499, keys);
  EXPECT_EQ(keys.size(), 1u);
  EXPECT_EQ(translator.millisecondsToRepeat(1499), 1);
  translator.repeat(1500, keys);
  EXPECT_EQ(keys.size(), 2u);
  // At 10.9 a second the repeats are about 91.7 ms apart, so the next one is due just after 1591.
  // It must be missing at 1591 and present at 1592.
  translator.repeat(1591, keys);
  EXPECT_EQ(keys.size(), 2u);
  translator.repeat(1592, keys);
  EXPECT_EQ(keys.size(), 3u);
  // Repeats carry the character that came with the text as well as the scan code, though no
  // further text event was sent.
  EXPECT_EQ(describeKeys(keys), describeKeys({{98, 48}, {98, 48}, {98, 48}}));

  // A second key takes over the repeat; releasing the first changes nothing.
  translator.handle(down(SDL_SCANCODE_LEFT, SDLK_LEFT), 1600, keys);
  translator.handle(up(SDL_SCANCODE_B, 'b'), 1610, keys);
  // The left arrow went down at 1600 and starts its own half second, so its first repeat is due at
  // 2100. The fourth code is the press itself; B adds nothing more.
  translator.repeat(2099, keys);
  EXPECT_EQ(keys.size(), 4u);
  translator.repeat(2100, keys);
  // Skips the three codes of B, leaving the press of the arrow and its one repeat.
  EXPECT_EQ(describeKeys({keys.begin() + 3, keys.end()}), describeKeys({{0, 75}, {0, 75}}));

  translator.handle(up(SDL_SCANCODE_LEFT, SDLK_LEFT), 2150, keys);
  translator.repeat(5000, keys);
  EXPECT_EQ(keys.size(), 5u);
  // -1 means that no key is held and there is no repeat to wait for.
  EXPECT_EQ(translator.millisecondsToRepeat(5000), -1);
}

// Text that arrives by itself must be typed once and never start a repeat, because no release
// would follow to end it.
TEST(WindowKeys, TextWithoutAKeyPressDoesNotRepeat) {
  KeyTranslator translator;
  std::vector<KeyCode> keys;
  translator.handle(down(SDL_SCANCODE_A, 'a'), 0, keys);
  translator.handle(text("a"), 0, keys);
  translator.endOfEvents(keys);
  // The release closes the press of A, so the text that comes next cannot be taken for that key's.
  translator.handle(up(SDL_SCANCODE_A, 'a'), 10, keys);
  // An input method commits later, with no key of its own.
  translator.handle(text("b"), 20, keys);
  translator.endOfEvents(keys);
  translator.repeat(5000, keys);
  // The second character has scan code 0, not the 30 of A, and five seconds later neither has
  // repeated.
  EXPECT_EQ(describeKeys(keys), describeKeys({{97, 30}, {98, 0}}));
}

// The release of a key held while the focus moves away goes to another window, so without this
// rule the key would go on repeating with nothing to stop it.
TEST(WindowKeys, LosingFocusStopsTheRepeat) {
  KeyTranslator translator;
  std::vector<KeyCode> keys;
  translator.handle(down(SDL_SCANCODE_DOWN, SDLK_DOWN), 0, keys);
  SDL_Event focusLost{};
  // SDL reports all window changes under one event type and tells them apart by a second field, so
  // both must be set for this to count as a loss of focus.
  focusLost.type = SDL_WINDOWEVENT;
  focusLost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  translator.handle(focusLost, 100, keys);
  // Far past the half second, and no key-up was sent: only the lost focus can have stopped the
  // repeat.
  translator.repeat(2000, keys);
  EXPECT_EQ(describeKeys(keys), describeKeys({{0, 80}}));
}

}  // namespace
