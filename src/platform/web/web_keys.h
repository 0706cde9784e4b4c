// Turns a browser's keyboard events into the PC's key codes with the
// window's rules (platform/keys): one code per press, characters from the
// layout through the PC set, extended keys with their scan codes, the old
// typematic repeat instead of the browser's.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/keys/key_rules.h"
#include "runtime/keyboard.h"

namespace platform::web {

// What the page's handler passes on of a KeyboardEvent.
struct BrowserKey {
  std::string_view code;  // the position: "KeyA", "Numpad4", "ArrowLeft"
  std::string_view key;   // what the layout makes of it: "a", "@", "Enter", "Dead"
  enum Flag : unsigned {
    Shift = 1,
    Control = 2,
    Alt = 4,
    Meta = 8,
    AltGraph = 16,  // getModifierState("AltGraph")
    Repeat = 32,    // the browser's own repeat
    NumLock = 64,   // getModifierState("NumLock")
  };
  unsigned flags = 0;
  bool has(Flag flag) const { return (flags & flag) != 0; }
};

// The position a KeyboardEvent.code names; Unknown for any other.
keys::Position positionOfCode(std::string_view code);
// The position a keydown without a code stands for, from its key: a letter
// or digit of the US board, or a named key ("Enter", "ArrowLeft").
keys::Position positionOfKey(std::string_view key);

class BrowserKeyTranslator {
 public:
  enum class Result {
    Ignored,     // the browser may act on it
    Used,        // the program's key (codes appended, or none): keep the browser out
    FullScreen,  // Alt+Enter: the page's own
  };
  // A keydown without a code (some soft keyboards send those) is taken from
  // its key; one whose key is "Unidentified" or "Process" is Ignored: its
  // text comes with the field's input event (text()).
  Result keyDown(const BrowserKey& event, std::uint32_t nowMs, std::vector<runtime::KeyCode>& keys);
  // Text that arrived in the page's text field (a soft keyboard, an input
  // method, a paste): each character as a typed one, a line break as Enter,
  // a tab as Tab.
  void text(std::string_view utf8, std::vector<runtime::KeyCode>& keys);
  void keyUp(const BrowserKey& event, std::vector<runtime::KeyCode>& keys);
  // Repeats of the held key that are due.
  void repeat(std::uint32_t nowMs, std::vector<runtime::KeyCode>& keys);
  std::int64_t millisecondsToRepeat(std::uint32_t nowMs) const { return typematic_.millisecondsToNext(nowMs); }
  // Focus lost: nothing is held any more.
  void reset();

 private:
  keys::AltDigits altDigits_;
  keys::Typematic typematic_;
};

}  // namespace platform::web
