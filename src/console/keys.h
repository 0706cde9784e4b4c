// The PC's key codes by name: what the keyboard service delivers for the
// keys that the line editor, the key polling and the front ends speak of.
#pragma once

#include <cstdint>

#include "runtime/keyboard.h"

namespace console {

// An extended key: character 0, then the scan code that tells which.
constexpr runtime::KeyCode extended(int scan) { return runtime::KeyCode{0, static_cast<std::uint8_t>(scan)}; }

namespace keys {

using runtime::KeyCode;

constexpr KeyCode key(int character, int scan) {
  return KeyCode{static_cast<std::uint8_t>(character), static_cast<std::uint8_t>(scan)};
}

// Keys with a character of their own.
constexpr KeyCode Esc = key(27, 1);
constexpr KeyCode Backspace = key(8, 14);
constexpr KeyCode Tab = key(9, 15);
constexpr KeyCode Enter = key(13, 28);
constexpr KeyCode CtrlEnter = key(10, 28);

// Extended keys. Ctrl+Break comes as character 0 with scan 0.
constexpr KeyCode CtrlBreak = extended(0);
constexpr KeyCode Ctrl2 = extended(3);  // NUL
constexpr KeyCode ShiftTab = extended(15);

constexpr KeyCode F1 = extended(59);
constexpr KeyCode F10 = extended(68);
constexpr KeyCode F11 = extended(133);
constexpr KeyCode F12 = extended(134);
constexpr KeyCode ShiftF1 = extended(84);
constexpr KeyCode ShiftF11 = extended(135);
constexpr KeyCode CtrlF1 = extended(94);
constexpr KeyCode CtrlF11 = extended(137);
constexpr KeyCode AltF1 = extended(104);
constexpr KeyCode AltF11 = extended(139);
constexpr KeyCode AltF12 = extended(140);

constexpr KeyCode Home = extended(71);
constexpr KeyCode Up = extended(72);
constexpr KeyCode PgUp = extended(73);
constexpr KeyCode Left = extended(75);
constexpr KeyCode Right = extended(77);
constexpr KeyCode End = extended(79);
constexpr KeyCode Down = extended(80);
constexpr KeyCode PgDn = extended(81);
constexpr KeyCode Ins = extended(82);
constexpr KeyCode Del = extended(83);

constexpr KeyCode CtrlPrtSc = extended(114);
constexpr KeyCode CtrlLeft = extended(115);
constexpr KeyCode CtrlRight = extended(116);
constexpr KeyCode CtrlEnd = extended(117);
constexpr KeyCode CtrlPgDn = extended(118);
constexpr KeyCode CtrlHome = extended(119);
constexpr KeyCode CtrlPgUp = extended(132);

// Alt+1..Alt+9, Alt+0, Alt+-, Alt+= in a row.
constexpr KeyCode Alt1 = extended(120);
constexpr KeyCode Alt0 = extended(129);
constexpr KeyCode AltMinus = extended(130);
constexpr KeyCode AltEquals = extended(131);

// The enhanced keyboard's own combinations.
constexpr KeyCode CtrlUp = extended(141);
constexpr KeyCode CtrlKeypad5 = extended(143);
constexpr KeyCode CtrlDown = extended(145);
constexpr KeyCode CtrlIns = extended(146);
constexpr KeyCode CtrlDel = extended(147);
constexpr KeyCode CtrlTab = extended(148);
constexpr KeyCode AltHome = extended(151);
constexpr KeyCode AltUp = extended(152);
constexpr KeyCode AltPgUp = extended(153);
constexpr KeyCode AltLeft = extended(155);
constexpr KeyCode AltRight = extended(157);
constexpr KeyCode AltEnd = extended(159);
constexpr KeyCode AltDown = extended(160);
constexpr KeyCode AltPgDn = extended(161);
constexpr KeyCode AltIns = extended(162);
constexpr KeyCode AltDel = extended(163);
constexpr KeyCode AltKeypadSlash = extended(164);
constexpr KeyCode AltTab = extended(165);
constexpr KeyCode AltKeypadEnter = extended(166);

// Alt+letter gives the scan code of the letter's key.
constexpr std::uint8_t letterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                         49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
constexpr KeyCode altLetter(char lowerCase) { return extended(letterScan[lowerCase - 'a']); }

}  // namespace keys
}  // namespace console
