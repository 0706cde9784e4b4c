// The page's own side of its keys: which events the browser must not act
// on, full screen, the typematic in place of the browser's repeat, and the
// positions that KeyboardEvent.code names.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/web/web_keys.h"

namespace {

using platform::keys::Position;
using platform::web::BrowserKey;
using platform::web::BrowserKeyTranslator;
using platform::web::positionOfCode;
using runtime::KeyCode;
using Result = BrowserKeyTranslator::Result;

TEST(WebKeys, KnowsThePositionsThatCodesName) {
  const struct {
    const char* code;
    Position position;
  } cases[] = {
      {"KeyA", Position::A},
      {"KeyZ", Position::Z},
      {"Digit1", Position::Digit1},
      {"Digit0", Position::Digit0},
      {"Numpad0", Position::Keypad0},
      {"Numpad9", Position::Keypad9},
      {"F1", Position::F1},
      {"F12", Position::F12},
      {"ArrowLeft", Position::Left},
      {"Quote", Position::Apostrophe},
      {"IntlBackslash", Position::NonUsBackslash},
      {"AltRight", Position::RightAlt},
      {"OSLeft", Position::LeftGui},
      // Not the PC's, or not codes at all.
      {"F13", Position::Unknown},
      {"F0", Position::Unknown},
      {"Key", Position::Unknown},
      {"Keya", Position::Unknown},
      {"KeyAB", Position::Unknown},
      {"Digit10", Position::Unknown},
      {"Lang1", Position::Unknown},
      {"", Position::Unknown},
  };
  for (const auto& c : cases) EXPECT_EQ(positionOfCode(c.code), c.position) << c.code;
}

// Every code a browser names for a key of the PC's board reaches a position
// of its own: a code mapped to a neighbour's position (ArrowRight to Left)
// would leave two codes on one. Only the old and new names of the desktop
// keys share one.
TEST(WebKeys, EveryCodeOfThePcBoardHasAPositionOfItsOwn) {
  std::vector<std::string> codes = {
      "Enter",        "Escape",        "Backspace",     "Tab",          "Space",          "Minus",          "Equal",
      "BracketLeft",  "BracketRight",  "Backslash",     "Semicolon",    "Quote",          "Backquote",      "Comma",
      "Period",       "Slash",         "CapsLock",      "PrintScreen",  "ScrollLock",     "Pause",          "Insert",
      "Home",         "PageUp",        "Delete",        "End",          "PageDown",       "ArrowRight",     "ArrowLeft",
      "ArrowDown",    "ArrowUp",       "NumLock",       "NumpadDivide", "NumpadMultiply", "NumpadSubtract", "NumpadAdd",
      "NumpadEnter",  "NumpadDecimal", "IntlBackslash", "ControlLeft",  "ShiftLeft",      "AltLeft",        "MetaLeft",
      "ControlRight", "ShiftRight",    "AltRight",      "MetaRight"};
  for (char c = 'A'; c <= 'Z'; ++c) codes.push_back(std::string("Key") + c);
  for (int digit = 0; digit <= 9; ++digit) {
    codes.push_back("Digit" + std::to_string(digit));
    codes.push_back("Numpad" + std::to_string(digit));
  }
  for (int number = 1; number <= 12; ++number) codes.push_back("F" + std::to_string(number));
  const std::pair<const char*, const char*> aliases[] = {{"OSLeft", "MetaLeft"}, {"OSRight", "MetaRight"}};

  std::map<Position, std::string> owner;
  for (const std::string& code : codes) {
    const Position position = positionOfCode(code);
    EXPECT_NE(position, Position::Unknown) << code;
    const auto [at, added] = owner.emplace(position, code);
    EXPECT_TRUE(added) << code << " has the position of " << at->second;
  }
  EXPECT_EQ(owner.size(), codes.size());
  for (const auto& [alias, name] : aliases) EXPECT_EQ(positionOfCode(alias), positionOfCode(name)) << alias;
}

struct Outcome {
  Result result;
  std::vector<KeyCode> keys;
};
Outcome pressOnce(std::string code, std::string key, unsigned flags = 0) {
  BrowserKeyTranslator translator;
  Outcome outcome{};
  outcome.result = translator.keyDown(BrowserKey{code, key, flags}, 0, outcome.keys);
  return outcome;
}

// The browser would move the focus, go back a page, reload or scroll.
TEST(WebKeys, KeepsTheBrowserFromTheProgramsKeysOnly) {
  const struct {
    const char* code;
    const char* key;
    unsigned flags;
    Result result;
  } cases[] = {
      {"Backspace", "Backspace", 0, Result::Used},
      {"Tab", "Tab", 0, Result::Used},
      {"Tab", "Tab", BrowserKey::Repeat, Result::Used},  // held: no code, still not the browser's
      {"F5", "F5", 0, Result::Used},
      {"ArrowDown", "ArrowDown", 0, Result::Used},
      {"Space", " ", 0, Result::Used},
      {"KeyC", "c", BrowserKey::Control, Result::Used},
      {"Enter", "Enter", BrowserKey::Alt, Result::FullScreen},
      {"NumpadEnter", "Enter", BrowserKey::AltGraph, Result::FullScreen},
      {"Enter", "Enter", BrowserKey::Alt | BrowserKey::Repeat, Result::Used},
      {"ShiftLeft", "Shift", BrowserKey::Shift, Result::Ignored},
      {"KeyA", "a", BrowserKey::Meta, Result::Ignored},
      {"BracketLeft", "Dead", 0, Result::Ignored},
      {"Lang1", "HangulMode", 0, Result::Ignored},
  };
  for (const auto& c : cases) EXPECT_EQ(pressOnce(c.code, c.key, c.flags).result, c.result) << c.code << " " << c.key;
  EXPECT_TRUE(pressOnce("Enter", "Enter", BrowserKey::Alt).keys.empty());
}

// Some systems report AltGr as Ctrl+Alt besides AltGraph: it is still AltGr.
TEST(WebKeys, AltGraphWithControlAndAltIsAltGr) {
  Outcome at = pressOnce("KeyQ", "@", BrowserKey::AltGraph | BrowserKey::Control | BrowserKey::Alt);
  ASSERT_EQ(at.keys.size(), 1u);
  EXPECT_EQ(at.keys[0], (KeyCode{64, 16}));
}

// Browsers repeat at the system's rate; the page repeats at the old
// keyboard's, only the latest key and only while it is held.
TEST(WebKeys, HeldKeyRepeatsAtTheOldRateNotTheBrowsers) {
  BrowserKeyTranslator translator;
  std::vector<KeyCode> keys;
  translator.keyDown(BrowserKey{"KeyB", "b", 0}, 1000, keys);
  for (std::uint32_t t = 1030; t < 1500; t += 30)
    translator.keyDown(BrowserKey{"KeyB", "b", BrowserKey::Repeat}, t, keys);
  translator.repeat(1499, keys);
  EXPECT_EQ(keys.size(), 1u);
  EXPECT_EQ(translator.millisecondsToRepeat(1499), 1);
  translator.repeat(1500, keys);
  translator.repeat(1591, keys);
  EXPECT_EQ(keys.size(), 2u);
  translator.repeat(1592, keys);
  EXPECT_EQ(keys, (std::vector<KeyCode>(3, KeyCode{98, 48})));

  // A second key takes over; letting go of the first changes nothing.
  translator.keyDown(BrowserKey{"ArrowLeft", "ArrowLeft", 0}, 1600, keys);
  translator.keyUp(BrowserKey{"KeyB", "b", 0}, keys);
  translator.repeat(2100, keys);
  EXPECT_EQ(keys.back(), (KeyCode{0, 75}));
  EXPECT_EQ(keys.size(), 5u);
  translator.keyUp(BrowserKey{"ArrowLeft", "ArrowLeft", 0}, keys);
  translator.repeat(5000, keys);
  EXPECT_EQ(keys.size(), 5u);
  EXPECT_EQ(translator.millisecondsToRepeat(5000), -1);

  // Losing the focus lets go of everything.
  translator.keyDown(BrowserKey{"ArrowDown", "ArrowDown", 0}, 6000, keys);
  translator.reset();
  translator.repeat(9000, keys);
  EXPECT_EQ(keys.size(), 6u);
}

// Soft keyboards send keydowns without a code, or with the key
// "Unidentified" and the text in the field's input event.
TEST(WebKeys, KeyWithoutCodeIsTakenFromItsKey) {
  const struct {
    const char* key;
    unsigned flags;
    Result result;
    std::vector<KeyCode> keys;
  } cases[] = {
      {"a", 0, Result::Used, {KeyCode{'a', 30}}},
      {"S", BrowserKey::Shift, Result::Used, {KeyCode{'S', 31}}},
      {"7", 0, Result::Used, {KeyCode{'7', 8}}},
      {".", 0, Result::Used, {KeyCode{'.', 0}}},
      {"\u00e9", 0, Result::Used, {KeyCode{130, 0}}},  // é, the PC's 130
      {"\u20ac", 0, Result::Used, {}},                 // not in the PC set: nothing typed, still no browser
      {"Enter", 0, Result::Used, {KeyCode{13, 28}}},
      {"Backspace", 0, Result::Used, {KeyCode{8, 14}}},
      {"ArrowLeft", 0, Result::Used, {KeyCode{0, 75}}},
      {"c", BrowserKey::Control, Result::Used, {KeyCode{3, 46}}},
      {"Unidentified", 0, Result::Ignored, {}},
      {"Process", 0, Result::Ignored, {}},
      {"Shift", BrowserKey::Shift, Result::Ignored, {}},
  };
  for (const auto& c : cases) {
    for (const char* code : {"", "Unidentified"}) {
      Outcome outcome = pressOnce(code, c.key, c.flags);
      EXPECT_EQ(outcome.result, c.result) << c.key << " code '" << code << "'";
      EXPECT_EQ(outcome.keys, c.keys) << c.key << " code '" << code << "'";
    }
  }
}

TEST(WebKeys, KeyUpWithoutCodeEndsTheRepeat) {
  BrowserKeyTranslator translator;
  std::vector<KeyCode> keys;
  translator.keyDown(BrowserKey{"", "Backspace", 0}, 0, keys);
  translator.keyUp(BrowserKey{"", "Backspace", 0}, keys);
  translator.repeat(2000, keys);
  EXPECT_EQ(keys.size(), 1u);
}

TEST(WebKeys, FieldTextBecomesTypedCharacters) {
  BrowserKeyTranslator translator;
  std::vector<KeyCode> keys;
  translator.text("1.5\r\n9\t\u00e9\u20ac\n", keys);
  const std::vector<KeyCode> expected{{'1', 0}, {'.', 0}, {'5', 0}, {13, 28}, {'9', 0}, {9, 15}, {130, 0}, {13, 28}};
  EXPECT_EQ(keys, expected);
  // Control characters other than those are no keys of their own.
  keys.clear();
  translator.text(std::string("\x03\x1b", 2), keys);
  EXPECT_TRUE(keys.empty());
}

}  // namespace
