#include "key_decoder.h"

#include <termkey.h>

#include <algorithm>
#include <optional>

#include "console/keys.h"
#include "graphics/pc_charset.h"

namespace platform::terminal {

namespace {

using console::extended;
using runtime::KeyCode;
namespace keys = console::keys;

constexpr int shiftBit = TERMKEY_KEYMOD_SHIFT;
constexpr int altBit = TERMKEY_KEYMOD_ALT;
constexpr int ctrlBit = TERMKEY_KEYMOD_CTRL;

constexpr std::size_t termkeyMostArguments = 17;

std::optional<KeyCode> fromCharacter(long codePoint, int modifiers) {
  bool ctrl = modifiers & ctrlBit;
  bool alt = modifiers & altBit;
  if (ctrl && alt) return std::nullopt;
  if (ctrl) {
    if (codePoint >= 'a' && codePoint <= 'z') {
      // Backspace on terminals that send ^H.
      if (codePoint == 'h') return keys::Backspace;
      return KeyCode{static_cast<std::uint8_t>(codePoint - 'a' + 1), 0};
    }
    if (codePoint >= 'A' && codePoint <= 'Z') return KeyCode{static_cast<std::uint8_t>(codePoint - 'A' + 1), 0};
    // clang-format off
    switch (codePoint) {
      case ' ': case '@': case '2': return keys::Ctrl2;
      case '\\': return KeyCode{28, 0};
      case ']': return KeyCode{29, 0};
      case '^': return KeyCode{30, 0};
      case '_': return KeyCode{31, 0};
      case '[': return keys::Esc;
      default: return std::nullopt;
    }
    // clang-format on
  }
  if (alt) {
    if (codePoint >= 'a' && codePoint <= 'z') return keys::altLetter(static_cast<char>(codePoint));
    if (codePoint >= 'A' && codePoint <= 'Z') return keys::altLetter(static_cast<char>(codePoint - 'A' + 'a'));
    if (codePoint >= '1' && codePoint <= '9') return extended(keys::Alt1.scan + static_cast<int>(codePoint - '1'));
    switch (codePoint) {
      case '0': return keys::Alt0;
      case '-': return keys::AltMinus;
      case '=': return keys::AltEquals;
      default: return std::nullopt;
    }
  }
  // The PC set is ASCII up to 126.
  if (codePoint >= 0x20 && codePoint < 0x7F) return KeyCode{static_cast<std::uint8_t>(codePoint), 0};
  int code = graphics::unicodeToPc(static_cast<char32_t>(codePoint));
  // Codes below 32 are the control keys, which arrive as such, not as the
  // pictures that the PC shows for them.
  if (code < 32) return std::nullopt;
  return KeyCode{static_cast<std::uint8_t>(code), 0};
}

std::optional<KeyCode> fromFunctionKey(int number, int modifiers) {
  if (number < 1 || number > 60) return std::nullopt;
  // Terminfo names the modified keys F13 and up, twelve to a modifier set.
  constexpr int groupModifiers[5] = {0, shiftBit, ctrlBit, ctrlBit | shiftBit, altBit};
  modifiers |= groupModifiers[(number - 1) / 12];
  int base = (number - 1) % 12 + 1;
  // A PC keyboard gives one modifier: Alt before Ctrl before Shift.
  int group = (modifiers & altBit) ? 3 : (modifiers & ctrlBit) ? 2 : (modifiers & shiftBit) ? 1 : 0;
  if (base <= 10) {
    constexpr KeyCode first[4] = {keys::F1, keys::ShiftF1, keys::CtrlF1, keys::AltF1};
    return extended(first[group].scan + base - 1);
  }
  constexpr KeyCode f11[4] = {keys::F11, keys::ShiftF11, keys::CtrlF11, keys::AltF11};
  return extended(f11[group].scan + base - 11);
}

std::optional<KeyCode> fromSymbol(TermKeySym sym, int modifiers) {
  bool ctrl = modifiers & ctrlBit;
  bool alt = modifiers & altBit;
  switch (sym) {
    case TERMKEY_SYM_BACKSPACE:
    case TERMKEY_SYM_DEL:
      if (alt) return std::nullopt;
      return keys::Backspace;
    case TERMKEY_SYM_TAB:
      if (ctrl || alt) return std::nullopt;
      return (modifiers & shiftBit) ? keys::ShiftTab : keys::Tab;
    case TERMKEY_SYM_ENTER:
    case TERMKEY_SYM_KPENTER:
      if (alt) return std::nullopt;
      return ctrl ? keys::CtrlEnter : keys::Enter;
    case TERMKEY_SYM_ESCAPE:
      if (modifiers) return std::nullopt;
      return keys::Esc;
    case TERMKEY_SYM_SPACE:
      if (ctrl) return keys::Ctrl2;
      if (alt) return std::nullopt;
      return KeyCode{' ', 0};
    default: break;
  }
  if (alt) return std::nullopt;
  // Plain (or shifted) scan code, and the Ctrl one where the table has it.
  std::optional<KeyCode> plain, withCtrl;
  switch (sym) {
    case TERMKEY_SYM_UP: plain = keys::Up; break;
    case TERMKEY_SYM_DOWN: plain = keys::Down; break;
    // clang-format off
    case TERMKEY_SYM_LEFT: plain = keys::Left; withCtrl = keys::CtrlLeft; break;
    case TERMKEY_SYM_RIGHT: plain = keys::Right; withCtrl = keys::CtrlRight; break;
    // clang-format on
    case TERMKEY_SYM_HOME:
    case TERMKEY_SYM_FIND:  // the VT220 keypad's name for the same key
      plain = keys::Home;
      withCtrl = keys::CtrlHome;
      break;
    case TERMKEY_SYM_END:
    case TERMKEY_SYM_SELECT:
      // clang-format off
      plain = keys::End; withCtrl = keys::CtrlEnd; break;
    case TERMKEY_SYM_PAGEUP: plain = keys::PgUp; withCtrl = keys::CtrlPgUp; break;
    case TERMKEY_SYM_PAGEDOWN: plain = keys::PgDn; withCtrl = keys::CtrlPgDn; break;
      // clang-format on
    case TERMKEY_SYM_INSERT: plain = keys::Ins; break;
    case TERMKEY_SYM_DELETE: plain = keys::Del; break;
    default: return std::nullopt;
  }
  return ctrl ? withCtrl : plain;
}

std::optional<KeyCode> toKeyCode(const TermKeyKey& key, const CharacterSet& charset) {
  switch (key.type) {
    case TERMKEY_TYPE_UNICODE:
      // Raw bytes of a legacy set: the character the byte stands for there.
      if (!charset.isUtf8() && key.code.codepoint >= 0x80) {
        char32_t ch = charset.decodeByte(static_cast<unsigned char>(key.code.codepoint));
        if (ch == 0) return std::nullopt;
        return fromCharacter(static_cast<long>(ch), key.modifiers);
      }
      return fromCharacter(key.code.codepoint, key.modifiers);
    case TERMKEY_TYPE_FUNCTION: return fromFunctionKey(key.code.number, key.modifiers);
    case TERMKEY_TYPE_KEYSYM: return fromSymbol(key.code.sym, key.modifiers);
    default: return std::nullopt;
  }
}

}  // namespace

KeyDecoder::KeyDecoder(const char* terminalName, const CharacterSet& charset) : charset_(charset) {
  int flags =
      (charset.isUtf8() ? TERMKEY_FLAG_UTF8 : TERMKEY_FLAG_RAW) | TERMKEY_FLAG_CONVERTKP | TERMKEY_FLAG_NOTERMIOS;
  keys_ = termkey_new_abstract(terminalName && *terminalName ? terminalName : "xterm", flags);
  if (!keys_) keys_ = termkey_new_abstract("vt100", flags);
}

KeyDecoder::~KeyDecoder() {
  if (keys_) termkey_destroy(keys_);
}

int KeyDecoder::waitMilliseconds() const { return keys_ ? termkey_get_waittime(keys_) : 0; }

void KeyDecoder::drain(std::vector<KeyCode>& out, bool force) {
  pending_ = false;
  for (;;) {
    TermKeyKey key{};
    TermKeyResult result = force ? termkey_getkey_force(keys_, &key) : termkey_getkey(keys_, &key);
    if (result == TERMKEY_RES_KEY) {
      if (key.type == TERMKEY_TYPE_UNKNOWN_CSI) {
        // libtermkey ignores the room it is told of and writes up to 17
        // values (it stops after the 17th ';'); the count is clamped all
        // the same, should another version write more.
        long arguments[termkeyMostArguments] = {};
        std::size_t count = termkeyMostArguments;
        ControlSequence sequence;
        if (termkey_interpret_csi(keys_, &key, arguments, &count, &sequence.command) == TERMKEY_RES_KEY) {
          sequence.arguments.assign(arguments, arguments + std::min(count, termkeyMostArguments));
          sequences_.push_back(std::move(sequence));
        }
        continue;
      }
      if (auto code = toKeyCode(key, charset_)) out.push_back(*code);
      continue;
    }
    if (result == TERMKEY_RES_AGAIN) pending_ = true;
    return;
  }
}

std::vector<KeyCode> KeyDecoder::feed(std::string_view bytes) {
  std::vector<KeyCode> out;
  if (!keys_) return out;
  while (!bytes.empty()) {
    std::size_t room = termkey_get_buffer_remaining(keys_);
    if (room == 0) {
      // A partial sequence fills the buffer: it cannot be a key.
      drain(out, true);
      room = termkey_get_buffer_remaining(keys_);
      if (room == 0) return out;
    }
    std::size_t taken = termkey_push_bytes(keys_, bytes.data(), std::min(room, bytes.size()));
    bytes.remove_prefix(taken);
    drain(out, false);
  }
  return out;
}

std::vector<KeyDecoder::ControlSequence> KeyDecoder::takeControlSequences() {
  std::vector<ControlSequence> out;
  out.swap(sequences_);
  return out;
}

std::vector<KeyCode> KeyDecoder::flushPending() {
  std::vector<KeyCode> out;
  if (keys_) drain(out, true);
  return out;
}

}  // namespace platform::terminal
