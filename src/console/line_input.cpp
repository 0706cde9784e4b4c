// The keyboard layer, the line editor and the numeric line input.
#include "console/line_input.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "console/console.h"
#include "console/keys.h"
#include "graphics/display_adapter.h"
#include "number_parser.h"
#include "runtime/os_services.h"
#include "runtime/program_end.h"
#include "test_hooks.h"

namespace console {
namespace {

using runtime::KeyCode;

// ---------------------------------------------------------------- keys

constexpr std::size_t batchLimit = 16;

// The cursor-block keys of an enhanced keyboard come with 0xE0 instead of 0.
// Alt+224 on the numeric pad also gives 0xE0, but with scan 0: a character.
KeyCode normalise(KeyCode key) {
  if (key.character == 0xE0 && key.scan != 0) key.character = 0;
  return key;
}
bool isExtended(KeyCode key) { return key.character == 0; }
bool isBreakKey(KeyCode key) { return key == keys::CtrlBreak; }

bool isKnownExtendedScan(std::uint8_t scan) {
  auto within = [scan](KeyCode first, KeyCode last) { return scan >= first.scan && scan <= last.scan; };
  if (scan == keys::Ctrl2.scan || scan == keys::ShiftTab.scan) return true;
  if (within(keys::altLetter('q'), keys::altLetter('p'))) return true;
  if (within(keys::altLetter('a'), keys::altLetter('l'))) return true;
  if (within(keys::altLetter('z'), keys::altLetter('m'))) return true;
  if (within(keys::F1, keys::F10)) return true;
  if (within(keys::Home, keys::PgUp)) return true;
  if (scan == keys::Left.scan || scan == keys::Right.scan) return true;
  return within(keys::End, keys::AltF12);  // and everything between
}

// Characters that go into the text as typed; the other codes below 32 edit.
bool isTextCharacter(std::uint8_t ch) {
  if (ch >= 32) return true;
  // clang-format off
  switch (ch) {
    case 1: case 4: case 15: case 16: case 17: case 19:
    case 22: case 23: case 24: case 25: case 26:
      return true;
    default:
      return false;
  }
  // clang-format on
}

bool isWordCharacter(char c) {
  auto ch = static_cast<unsigned char>(c);
  return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}

// A redirected line ended at CR: an LF right behind it belongs to that end.
bool skipLineFeed = false;

// ---------------------------------------------------------------- editor

enum class Edit {
  // clang-format off
  Enter, Backspace, Delete, Left, Right, Home, End, WordLeft, WordRight,
  EraseToEnd, EraseLine, ToggleInsert, Tab, Break,
  Ignore,        // Ctrl+J: nothing, but insert mode goes off
  NoEffect,      // Ctrl+T
  Silent,        // function keys
  Refuse,        // a beep
  Discard,       // extended keys the keyboard table does not know
  // clang-format on
};

Edit controlEdit(std::uint8_t ch) {
  // clang-format off
  switch (ch) {
    case 13: return Edit::Enter;
    case 8: return Edit::Backspace;
    case 29: return Edit::Left;
    case 28: return Edit::Right;
    case 11: return Edit::Home;
    case 14: return Edit::End;
    case 2: return Edit::WordLeft;
    case 6: return Edit::WordRight;
    case 5: return Edit::EraseToEnd;
    case 27: case 21: return Edit::EraseLine;
    case 18: return Edit::ToggleInsert;
    case 9: return Edit::Tab;
    case 3: return Edit::Break;
    case 10: return Edit::Ignore;
    case 20: return Edit::NoEffect;
    default: return Edit::Refuse;  // 7, 12, 30, 31
  }
  // clang-format on
}

Edit extendedEdit(std::uint8_t scan) {
  // clang-format off
  switch (scan) {
    case keys::CtrlBreak.scan: return Edit::Break;
    case keys::Del.scan: return Edit::Delete;
    case keys::Left.scan: return Edit::Left;
    case keys::Right.scan: return Edit::Right;
    case keys::Home.scan: return Edit::Home;
    case keys::End.scan: return Edit::End;
    case keys::CtrlLeft.scan: return Edit::WordLeft;
    case keys::CtrlRight.scan: return Edit::WordRight;
    case keys::CtrlEnd.scan: return Edit::EraseToEnd;
    case keys::Ins.scan: return Edit::ToggleInsert;
    case keys::F11.scan: case keys::F12.scan: return Edit::Silent;
    default: break;
  }
  // clang-format on
  if (scan >= keys::F1.scan && scan <= keys::F10.scan) return Edit::Silent;
  return isKnownExtendedScan(scan) ? Edit::Refuse : Edit::Discard;
}

bool switchesInsertOff(Edit edit) {
  // clang-format off
  switch (edit) {
    case Edit::Enter: case Edit::Left: case Edit::Right: case Edit::Home: case Edit::End:
    case Edit::WordLeft: case Edit::WordRight: case Edit::EraseToEnd: case Edit::EraseLine:
    case Edit::Break: case Edit::Ignore:
      return true;
    default:
      return false;
  }
  // clang-format on
}

// The line being edited and where its characters stand on the screen. The
// echo starts where the console cursor stood; position p of the text is
// cell `start + p` counted along the rows, so screen line j of the text is
// one row whose number is tracked as the window scrolls.
class LineEditor {
 public:
  LineEditor();
  std::string edit();            // from the keyboard
  std::string readRedirected();  // from a redirected standard input

 private:
  int length() const { return static_cast<int>(state_.text.size()); }
  void putCharacters(std::string_view characters);
  void handle(Edit edit);
  void redraw(int from);
  void placeCursor();
  bool moveTo(int position);
  void openNextRow();
  void finishLine();
  void showCursorShape();

  LineEditState state_;
  std::string pending_;
  int shown_ = 0;  // positions drawn so far (text or blanks)
  int columns_ = 80;
  int start_ = 0;  // column of position 0 on screen line 0, 0-based
  static constexpr int narrowestScreen = 40;
  static constexpr int maxScreenLines = (narrowestScreen + maxLineLength) / narrowestScreen + 1;
  std::array<int, maxScreenLines> rows_{};  // -1: scrolled out of the window
  int openRows_ = 1;
  bool done_ = false;
};

LineEditor::LineEditor() {
  const ConsoleState& cs = consoleState();
  columns_ = cs.screenColumns;
  // In the pending wrap the first character goes to the next row.
  start_ = std::min<int>(cs.cursorColumn - 1, columns_);
  rows_[0] = cs.cursorRow;
  state_.text.reserve(maxLineLength);
  pending_.reserve(batchLimit);
}

void LineEditor::openNextRow() {
  const ConsoleState& cs = consoleState();
  int from = rows_[openRows_ - 1];
  if (cs.cursorRow != from) moveCursor(from, 1);
  lineBreak();
  int to = cs.cursorRow;
  if (to != from + 1) {
    // The window scrolled: every row of the line inside it moved up.
    for (int j = 0; j < openRows_; ++j) {
      if (rows_[j] < cs.windowTop || rows_[j] > cs.windowBottom) continue;
      rows_[j] = rows_[j] == cs.windowTop ? -1 : rows_[j] - 1;
    }
  }
  rows_[openRows_++] = to;
}

// Puts the console cursor on the cell of a text position; false when that
// cell has scrolled away.
bool LineEditor::moveTo(int position) {
  int cell = start_ + position;
  int line = cell / columns_;
  int column = cell % columns_ + 1;
  while (line >= openRows_) openNextRow();
  int row = rows_[line];
  if (row < 0) return false;
  const ConsoleState& cs = consoleState();
  if (cs.cursorRow != row || cs.cursorColumn != column) moveCursor(row, column);
  return true;
}

// The console rings the bell for character 7; the echo shows its glyph.
void echoCharacter(std::uint8_t ch) {
  if (ch != 7) {
    writeCharacter(ch);
    return;
  }
  const ConsoleState& cs = consoleState();
  int row = cs.cursorRow - 1, column = cs.cursorColumn - 1;
  writeCharacter(' ');
  graphics::DisplayAdapter& display = graphics::display();
  if (cs.mode == graphics::ScreenMode::Graphics256) {
    display.setCursorPosition(row, column);
    display.writeCharacter(ch, cs.graphicsTextColor, 1);
    syncHardwareCursor();
  } else {
    display.putCell(row, column, ch, cs.textAttribute);
  }
}

void LineEditor::redraw(int from) {
  int end = std::max(length(), shown_);
  for (int p = from; p < end; ++p) {
    if (!moveTo(p)) continue;
    echoCharacter(p < length() ? static_cast<std::uint8_t>(state_.text[p]) : ' ');
  }
  shown_ = length();
  placeCursor();
}

// The screen cursor always stands on a real cell: just past the last column
// it goes to the start of the next row, with the blank under it drawn there.
void LineEditor::placeCursor() {
  int cell = start_ + state_.cursor;
  if (cell / columns_ >= openRows_ && moveTo(state_.cursor)) writeCharacter(' ');
  if (!moveTo(state_.cursor)) moveCursor(consoleState().windowTop, cell % columns_ + 1);
  syncHardwareCursor();
}

void LineEditor::showCursorShape() {
  graphics::display().setCursorShape(state_.insertMode ? graphics::halfBlockCursor : graphics::underlineCursor);
}

void LineEditor::putCharacters(std::string_view characters) {
  int count = static_cast<int>(characters.size());
  int cursor = state_.cursor;
  int newLength = state_.insertMode ? length() + count : std::max(length(), cursor + count);
  if (newLength > maxLineLength) {
    beep();
    return;
  }
  if (state_.insertMode)
    state_.text.insert(static_cast<std::size_t>(cursor), characters);
  else
    state_.text.replace(static_cast<std::size_t>(cursor), std::min(count, length() - cursor), characters);
  state_.cursor = cursor + count;
  redraw(cursor);
}

void LineEditor::handle(Edit edit) {
  if (switchesInsertOff(edit) && state_.insertMode) {
    state_.insertMode = false;
    showCursorShape();
  }
  std::string& text = state_.text;
  int& cursor = state_.cursor;
  switch (edit) {
    case Edit::Enter: done_ = true; break;
    case Edit::Backspace:
      if (cursor > 0) {
        text.erase(static_cast<std::size_t>(--cursor), 1);
        redraw(cursor);
      } else if (!text.empty()) {
        text.erase(0, 1);
        redraw(0);
      }
      break;
    case Edit::Delete:
      if (cursor < length()) {
        text.erase(static_cast<std::size_t>(cursor), 1);
        redraw(cursor);
      }
      break;
    case Edit::Left:
      if (cursor > 0) --cursor;
      placeCursor();
      break;
    case Edit::Right:
      if (cursor < length()) {
        ++cursor;
        placeCursor();
      } else {
        putCharacters(" ");
      }
      break;
    case Edit::Home:
      cursor = 0;
      placeCursor();
      break;
    case Edit::End:
      cursor = length();
      placeCursor();
      break;
    case Edit::WordLeft:
      while (cursor > 0 && !isWordCharacter(text[cursor - 1])) --cursor;
      while (cursor > 0 && isWordCharacter(text[cursor - 1])) --cursor;
      placeCursor();
      break;
    case Edit::WordRight:
      while (cursor < length() && isWordCharacter(text[cursor])) ++cursor;
      while (cursor < length() && !isWordCharacter(text[cursor])) ++cursor;
      placeCursor();
      break;
    case Edit::EraseToEnd:
      text.resize(static_cast<std::size_t>(cursor));
      redraw(cursor);
      break;
    case Edit::EraseLine:
      text.clear();
      cursor = 0;
      redraw(0);
      break;
    case Edit::ToggleInsert:
      state_.insertMode = !state_.insertMode;
      showCursorShape();
      break;
    case Edit::Tab: {
      static constexpr std::string_view blanks = "        ";
      putCharacters(blanks.substr(0, 8 - cursor % 8));
      break;
    }
    case Edit::Break:
      // "*Break*" is written at the screen cursor, right after the text.
      cursor = length();
      placeCursor();
      runtime::breakStop();
    case Edit::Refuse: beep(); break;
    case Edit::Ignore:
    case Edit::NoEffect:
    case Edit::Silent:
    case Edit::Discard: break;
  }
}

// After Enter the next output starts where the cursor stood, unless the
// text goes on below that row: then it starts behind the text, so that it
// never overwrites the echo.
void LineEditor::finishLine() {
  int cursorLine = (start_ + state_.cursor) / columns_;
  int lastLine = length() > 0 ? (start_ + length() - 1) / columns_ : cursorLine;
  if (lastLine > cursorLine && moveTo(length() - 1)) echoCharacter(static_cast<std::uint8_t>(state_.text.back()));
  graphics::display().setCursorShape(graphics::hiddenCursor);
}

std::string LineEditor::edit() {
  runtime::KeyboardService& keys = runtime::keyboard();
  showCursorShape();
  placeCursor();
  while (!done_) {
    KeyCode key = normalise(keys.readKey());
    if (isExtended(key) || !isTextCharacter(key.character)) {
      handle(isExtended(key) ? extendedEdit(key.scan) : controlEdit(key.character));
      continue;
    }
    // Characters typed faster than they are shown go in together. A batch
    // ends where the line is full, so that what fits of a paste goes in and
    // only the rest is refused.
    pending_.assign(1, static_cast<char>(key.character));
    std::size_t limit = batchLimit;
    if (int room = maxLineLength - (state_.insertMode ? length() : state_.cursor); room > 0)
      limit = std::min(limit, static_cast<std::size_t>(room));
    while (pending_.size() < limit) {
      std::optional<KeyCode> next = keys.peekKey();
      if (!next) break;
      KeyCode waiting = normalise(*next);
      if (isExtended(waiting) || !isTextCharacter(waiting.character)) break;
      keys.readKey();
      pending_ += static_cast<char>(waiting.character);
    }
    putCharacters(pending_);
  }
  finishLine();
  return std::move(state_.text);
}

std::string LineEditor::readRedirected() {
  showCursorShape();
  placeCursor();
  bool anyByte = false;
  bool refused = false;
  for (;;) {
    int byte = runtime::os::readStandardInputByte();
    if (skipLineFeed) {
      skipLineFeed = false;
      if (byte == '\n') continue;
    }
    if (byte < 0) {
      // A last line without its line end still counts as a line.
      if (!anyByte) runtime::raiseRunTimeError(runtime::ErrorCode::InputPastEndOfFile);
      break;
    }
    anyByte = true;
    if (byte == '\r') {
      skipLineFeed = true;
      break;
    }
    if (byte == '\n') break;
    if (length() == maxLineLength) {
      if (!refused) beep();
      refused = true;
      continue;
    }
    char ch = static_cast<char>(byte);
    putCharacters(std::string_view(&ch, 1));
  }
  finishLine();
  return std::move(state_.text);
}

std::string pollRedirectedKey() {
  runtime::os::honourEndRequest();
  for (;;) {
    std::optional<int> byte = runtime::os::pollStandardInputByte();
    if (!byte) return {};
    if (*byte < 0) runtime::endProgram();
    if (skipLineFeed) {
      skipLineFeed = false;
      if (*byte == '\n') continue;
    }
    return std::string(1, static_cast<char>(*byte));
  }
}

template <class Target>
void inputInto(Target& target, const AcceptedRange* range) {
  for (;;) {
    printString("? ", PrintSeparator::Semicolon);
    std::string line = readLine();
    lineBreak();
    const CheckedEntry<Target> entry = checkEntry<Target>(line, range);
    if (entry.value) {
      target = *entry.value;
      return;
    }
    if (!entry.refusal.empty()) {
      lineBreak();
      printString(entry.refusal, PrintSeparator::Semicolon);
    }
    lineBreak();
    printString("Redo from start", PrintSeparator::EndOfLine);
  }
}

}  // namespace

template <class Value>
CheckedEntry<Value> checkEntry(std::string_view text, const AcceptedRange* range) {
  constexpr NumberKind kind = std::is_same_v<Value, runtime::Single> ? NumberKind::Single
                              : std::is_same_v<Value, std::int32_t>  ? NumberKind::Int32
                                                                     : NumberKind::Int16;
  const ParseResult parsed = parseNumberText(text, 0, kind);
  if (parsed.error == ParseError::Overflow) return {std::nullopt, "Overflow"};
  if (parsed.error == ParseError::TypeMismatch) return {std::nullopt, "Type mismatch"};
  if (parsed.stopCharacter >= 0) return {};
  const Value value = kind == NumberKind::Single ? static_cast<Value>(parsed.real) : static_cast<Value>(parsed.integer);
  if (range && !(value >= range->minimum && value <= range->maximum)) return {std::nullopt, range->message};
  return {value, {}};
}
template CheckedEntry<runtime::Single> checkEntry(std::string_view, const AcceptedRange*);
template CheckedEntry<std::int16_t> checkEntry(std::string_view, const AcceptedRange*);
template CheckedEntry<std::int32_t> checkEntry(std::string_view, const AcceptedRange*);

std::string readLine() {
  LineEditor editor;
  if (!runtime::os::standardInputIsConsole()) return editor.readRedirected();
  runtime::ReadingKeys reading;
  return editor.edit();
}

void inputNumber(runtime::Single& target, const AcceptedRange* range) { inputInto(target, range); }

void inputNumber(std::int16_t& target, const AcceptedRange* range) { inputInto(target, range); }

// pollKey's way when it may find something: a frame to hand over, a key
// waiting, a redirected input.
void detail::pollKeyFurther(std::string& key) {
  // Key polling is where a program that only waits for a key spends its
  // time, so a front end that asked for the picture gets it here.
  graphics::display().publishIfWanted();
  if (!runtime::os::standardInputIsConsole()) {
    key = pollRedirectedKey();
    return;
  }
  runtime::KeyboardService& keys = runtime::keyboard();
  // Tested once: the inline test did not when a frame was asked for.
  if (!keys.keyWaiting() && !keys.hasKey()) {
    key.clear();
    return;
  }
  for (;;) {
    KeyCode code = normalise(keys.readKey());
    if (isBreakKey(code)) {
      // The test is made again.
      if (keys.hasKey()) continue;
      key.clear();
    } else if (!isExtended(code)) {
      key.assign(1, static_cast<char>(code.character));
    } else if (isKnownExtendedScan(code.scan)) {
      key.assign({'\0', static_cast<char>(code.scan)});
    } else {
      key.clear();
    }
    return;
  }
}

void waitForKey() {
  if (runtime::os::standardInputIsConsole())
    runtime::keyboard().waitForKey();
  else
    runtime::os::waitStandardInput();
}

std::string pollKey() {
  std::string key;
  pollKey(key);
  return key;
}

std::string toUpperText(std::string_view text) {
  std::string upper(text);
  makeUpperCase(upper);
  return upper;
}

void beep() { runtime::os::directConsoleOutput(7); }

void resetLineInputForTest() { skipLineFeed = false; }

}  // namespace console
