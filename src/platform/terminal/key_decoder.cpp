#include "key_decoder.h"

#include <termkey.h>

#include <algorithm>
#include <optional>

#include "graphics/pc_charset.h"

namespace platform::terminal {

namespace {

using runtime::KeyCode;

constexpr KeyCode extended(int scan) { return KeyCode{0, static_cast<std::uint8_t>(scan)}; }

// Scan codes of the letter keys a..z, for Alt+letter.
constexpr std::uint8_t letterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                         49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

constexpr int shiftBit = TERMKEY_KEYMOD_SHIFT;
constexpr int altBit = TERMKEY_KEYMOD_ALT;
constexpr int ctrlBit = TERMKEY_KEYMOD_CTRL;

std::optional<KeyCode> fromCharacter(long codePoint, int modifiers) {
  bool ctrl = modifiers & ctrlBit;
  bool alt = modifiers & altBit;
  if (ctrl && alt) return std::nullopt;
  if (ctrl) {
    if (codePoint >= 'a' && codePoint <= 'z') {
      // Backspace on terminals that send ^H.
      if (codePoint == 'h') return KeyCode{8, 14};
      return KeyCode{static_cast<std::uint8_t>(codePoint - 'a' + 1), 0};
    }
    if (codePoint >= 'A' && codePoint <= 'Z') return KeyCode{static_cast<std::uint8_t>(codePoint - 'A' + 1), 0};
    switch (codePoint) {
      case ' ': case '@': case '2': return extended(3);  // NUL
      case '\\': return KeyCode{28, 0};
      case ']': return KeyCode{29, 0};
      case '^': return KeyCode{30, 0};
      case '_': return KeyCode{31, 0};
      case '[': return KeyCode{27, 1};
      default: return std::nullopt;
    }
  }
  if (alt) {
    if (codePoint >= 'a' && codePoint <= 'z') return extended(letterScan[codePoint - 'a']);
    if (codePoint >= 'A' && codePoint <= 'Z') return extended(letterScan[codePoint - 'A']);
    if (codePoint >= '1' && codePoint <= '9') return extended(120 + static_cast<int>(codePoint - '1'));
    switch (codePoint) {
      case '0': return extended(129);
      case '-': return extended(130);
      case '=': return extended(131);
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
    constexpr int firstScan[4] = {59, 84, 94, 104};
    return extended(firstScan[group] + base - 1);
  }
  constexpr int f11Scan[4] = {133, 135, 137, 139};
  return extended(f11Scan[group] + base - 11);
}

std::optional<KeyCode> fromSymbol(TermKeySym sym, int modifiers) {
  bool ctrl = modifiers & ctrlBit;
  bool alt = modifiers & altBit;
  switch (sym) {
    case TERMKEY_SYM_BACKSPACE:
    case TERMKEY_SYM_DEL:
      if (alt) return std::nullopt;
      return KeyCode{8, 14};
    case TERMKEY_SYM_TAB:
      if (ctrl || alt) return std::nullopt;
      return (modifiers & shiftBit) ? extended(15) : KeyCode{9, 15};
    case TERMKEY_SYM_ENTER:
    case TERMKEY_SYM_KPENTER:
      if (alt) return std::nullopt;
      return ctrl ? KeyCode{10, 28} : KeyCode{13, 28};
    case TERMKEY_SYM_ESCAPE:
      if (modifiers) return std::nullopt;
      return KeyCode{27, 1};
    case TERMKEY_SYM_SPACE:
      if (ctrl) return extended(3);
      if (alt) return std::nullopt;
      return KeyCode{' ', 0};
    default:
      break;
  }
  if (alt) return std::nullopt;
  // Plain (or shifted) scan code, and the Ctrl one where the table has it.
  int plain = 0, withCtrl = 0;
  switch (sym) {
    case TERMKEY_SYM_UP: plain = 72; break;
    case TERMKEY_SYM_DOWN: plain = 80; break;
    case TERMKEY_SYM_LEFT: plain = 75; withCtrl = 115; break;
    case TERMKEY_SYM_RIGHT: plain = 77; withCtrl = 116; break;
    case TERMKEY_SYM_HOME:
    case TERMKEY_SYM_FIND:  // the VT220 keypad's name for the same key
      plain = 71; withCtrl = 119; break;
    case TERMKEY_SYM_END:
    case TERMKEY_SYM_SELECT:
      plain = 79; withCtrl = 117; break;
    case TERMKEY_SYM_PAGEUP: plain = 73; withCtrl = 132; break;
    case TERMKEY_SYM_PAGEDOWN: plain = 81; withCtrl = 118; break;
    case TERMKEY_SYM_INSERT: plain = 82; break;
    case TERMKEY_SYM_DELETE: plain = 83; break;
    default: return std::nullopt;
  }
  if (!ctrl) return extended(plain);
  if (withCtrl) return extended(withCtrl);
  return std::nullopt;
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
  int flags = (charset.isUtf8() ? TERMKEY_FLAG_UTF8 : TERMKEY_FLAG_RAW) | TERMKEY_FLAG_CONVERTKP | TERMKEY_FLAG_NOTERMIOS;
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
        long arguments[16];
        std::size_t count = 16;
        ControlSequence sequence;
        if (termkey_interpret_csi(keys_, &key, arguments, &count, &sequence.command) == TERMKEY_RES_KEY) {
          sequence.arguments.assign(arguments, arguments + count);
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
