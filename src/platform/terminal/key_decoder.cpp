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

// Bounds of what is held back. The longest key sequence or answer is well
// within them; beyond them a sequence is dropped to its end.
constexpr std::size_t longestSequence = 128;
constexpr std::size_t longestString = 256;
// Values kept of a sequence that libtermkey does not read, and the
// largest value: more digits cannot matter to any answer.
constexpr std::size_t mostArguments = 32;
constexpr long largestValue = 1'000'000'000;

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

bool KeyDecoder::hasPending() const { return frame_ != Frame::Ground || termkeyPending_; }

std::size_t KeyDecoder::bytesHeld() const {
  std::size_t inTermkey = keys_ ? termkey_get_buffer_size(keys_) - termkey_get_buffer_remaining(keys_) : 0;
  return (prefixed_ ? 1 : 0) + held_.size() + forward_.size() + inTermkey;
}

void KeyDecoder::drain(std::vector<KeyCode>& out, bool force) {
  termkeyPending_ = false;
  // A character cut short is given up: the next byte begins another.
  if (force) utf8Continuation_ = 0;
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
    if (result == TERMKEY_RES_AGAIN) termkeyPending_ = true;
    return;
  }
}

void KeyDecoder::push(std::string_view bytes, std::vector<KeyCode>& out, bool force) {
  while (!bytes.empty()) {
    std::size_t room = termkey_get_buffer_remaining(keys_);
    if (room == 0) {
      // A partial sequence fills the buffer: it cannot be a key.
      drain(out, true);
      room = termkey_get_buffer_remaining(keys_);
      if (room == 0) return;
    }
    std::size_t taken = termkey_push_bytes(keys_, bytes.data(), std::min(room, bytes.size()));
    bytes.remove_prefix(taken);
    drain(out, false);
  }
  if (force) drain(out, true);
}

void KeyDecoder::forwardPending(std::vector<KeyCode>& out) {
  push(forward_, out, false);
  forward_.clear();
}

// The held bytes were typed, not sent by the terminal: the introducer is
// the key it stands for (Esc, Alt+[, Alt+_), and the bytes after it are
// read again, as keys or as the start of another sequence.
void KeyDecoder::release(std::vector<KeyCode>& out) {
  std::string held;
  held.swap(held_);
  std::string first = prefixed_ ? "\x1b" : "";
  prefixed_ = false;
  frame_ = Frame::Ground;
  forwardPending(out);
  std::size_t introducer = held[0] == '\x1b' ? std::min<std::size_t>(2, held.size()) : 1;
  first += held.substr(0, introducer);
  push(first, out, true);
  for (std::size_t i = introducer; i < held.size(); ++i) step(static_cast<unsigned char>(held[i]), out);
}

void KeyDecoder::dropHeld() {
  held_.clear();
  prefixed_ = false;
}

std::string KeyDecoder::heldWithPrefix() const { return prefixed_ ? "\x1b" + held_ : held_; }

// The held bytes were typed (Alt and a key): they go on as they are, and the
// byte after them is read afresh.
void KeyDecoder::forwardHeldThenRead(unsigned char byte, std::vector<KeyCode>& out) {
  forward_ += heldWithPrefix();
  dropHeld();
  frame_ = Frame::Ground;
  step(byte, out);
}

// What is held is given up, but for the Esc that gave it up.
void KeyDecoder::holdLoneEscape() {
  dropHeld();
  held_.assign(1, '\x1b');
}

// An unterminated string, and another sequence after it: the Esc that
// ended the string begins the next.
void KeyDecoder::restartAtEscape(unsigned char byte, std::vector<KeyCode>& out) {
  holdLoneEscape();
  frame_ = Frame::Escape;
  step(byte, out);
}

// CSI, DCS or OSC in a byte of its own.
void KeyDecoder::holdEightBitIntroducer(unsigned char byte) {
  held_.assign(1, static_cast<char>(byte));
  frame_ = byte == 0x9B ? Frame::Csi : Frame::String;
  stringKind_ = byte == 0x90 ? 'P' : ']';
}

void KeyDecoder::completeCsi() {
  std::size_t p = static_cast<unsigned char>(held_[0]) == 0x9B ? 1 : 2;
  const std::size_t end = held_.size() - 1;
  unsigned long command = static_cast<unsigned char>(held_[end]);
  bool marked = false;
  if (p < end && held_[p] >= '<' && held_[p] <= '?') {
    command |= static_cast<unsigned long>(static_cast<unsigned char>(held_[p])) << 8;
    marked = true;
    ++p;
  }
  // The values as libtermkey reads them: ';' between them, a missing one
  // -1, other parameter bytes skipped, the first intermediate byte ending
  // them.
  std::vector<long> arguments;
  long value = 0;
  bool present = false;
  bool intermediate = false;
  std::size_t longestNumber = 0, digits = 0;
  for (; p < end; ++p) {
    unsigned char c = static_cast<unsigned char>(held_[p]);
    if (c >= '0' && c <= '9') {
      value = std::min(value * 10 + (c - '0'), largestValue);
      present = true;
      longestNumber = std::max(longestNumber, ++digits);
    } else if (c == ';') {
      arguments.push_back(present ? value : -1);
      value = 0;
      present = false;
      digits = 0;
    } else if (c < 0x30) {
      command |= static_cast<unsigned long>(c) << 16;
      intermediate = true;
      break;
    }
  }
  if (present) arguments.push_back(value);

  // libtermkey takes the keys, and reads an unknown sequence again in
  // drain(). It is not given what it cannot read safely: more values than
  // its 16 slots (it writes a 17th), numbers that overflow a long, and
  // the key forms it reads without looking whether the values are there.
  auto argument = [&](std::size_t i) { return i < arguments.size() ? arguments[i] : -1; };
  char final = static_cast<char>(command & 0xFF);
  bool unsafe = arguments.size() > 16 || longestNumber > 9 || (final == 'u' && argument(0) < 0) ||
                (final == '~' && (argument(0) < 0 || (argument(0) == 27 && argument(2) < 0)));
  // Sequences with a private marker or an intermediate byte are answers and
  // reports, never keys (libtermkey would take the answer CSI ? ... S for
  // F4).
  if (!marked && !intermediate && !unsafe) {
    forward_ += heldWithPrefix();
  } else {
    if (arguments.size() > mostArguments) arguments.resize(mostArguments);
    sequences_.push_back(ControlSequence{command, std::move(arguments)});
  }
  dropHeld();
}

void KeyDecoder::completeString() {
  std::size_t introducer = held_[0] == '\x1b' ? 2 : 1;
  strings_.push_back(ControlString{stringKind_, held_.substr(introducer)});
  dropHeld();
}

void KeyDecoder::step(unsigned char byte, std::vector<KeyCode>& out) {
  constexpr unsigned char esc = 0x1B, bel = 0x07;
  // Bytes that no sequence or string holds: C0 controls and DEL end what is
  // held, so that a typed Ctrl+C or Enter always gets through.
  const bool control = byte < 0x20 || byte == 0x7F;
  // ST in its 8-bit form; in UTF-8 the byte is part of characters.
  const bool eightBitEnd = byte == 0x9C && !charset_.isUtf8();
  switch (frame_) {
    case Frame::Ground:
      if (byte == esc) {
        held_.assign(1, static_cast<char>(byte));
        frame_ = Frame::Escape;
        utf8Continuation_ = 0;
        return;
      }
      // The 8-bit introducers, as libtermkey takes them, where a character
      // may begin.
      if (utf8Continuation_ == 0 && (byte == 0x9B || byte == 0x90 || byte == 0x9D)) {
        holdEightBitIntroducer(byte);
        return;
      }
      if (charset_.isUtf8()) {
        if (byte >= 0xC0 && byte < 0xF8) {
          utf8Continuation_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
        } else if (byte >= 0x80 && byte < 0xC0 && utf8Continuation_ > 0) {
          --utf8Continuation_;
        } else {
          utf8Continuation_ = 0;
        }
      }
      forward_ += static_cast<char>(byte);
      return;

    case Frame::Escape:
      if (byte == '[' || byte == 'P' || byte == ']' || byte == '_') {
        held_ += static_cast<char>(byte);
        frame_ = byte == '[' ? Frame::Csi : byte == '_' ? Frame::ApcStart : Frame::String;
        stringKind_ = static_cast<char>(byte);
        return;
      }
      if (byte == esc || byte == 0x9B || byte == 0x90 || byte == 0x9D) {
        // Esc before a sequence: the sequence with Alt. It goes where the
        // sequence goes, so that a dropped one leaves no lone Esc to join
        // the bytes after it. A third Esc is a key of its own.
        if (prefixed_) {
          forwardPending(out);
          push("\x1b", out, true);
        }
        prefixed_ = true;
        if (byte != esc) holdEightBitIntroducer(byte);
        return;
      }
      // Esc and a key: Alt+key.
      forwardHeldThenRead(byte, out);
      return;

    case Frame::ApcStart:
      if (byte == 'G') {
        held_ += 'G';
        frame_ = Frame::String;
        return;
      }
      // Alt+_, then whatever comes.
      forwardHeldThenRead(byte, out);
      return;

    case Frame::Csi:
      if (byte >= 0x40 && byte < 0x7F) {
        held_ += static_cast<char>(byte);
        completeCsi();
        frame_ = Frame::Ground;
      } else if (byte >= 0x20 && byte < 0x40) {
        held_ += static_cast<char>(byte);
        if (held_.size() > longestSequence) {
          dropHeld();
          frame_ = Frame::DiscardCsi;
        }
      } else if (byte == esc) {
        // Another sequence begins: the broken one was sent, not typed.
        dropHeld();
        frame_ = Frame::Ground;
        step(byte, out);
      } else {
        release(out);
        step(byte, out);
      }
      return;

    case Frame::String:
      if (byte == esc) {
        frame_ = Frame::StringEscape;
      } else if (byte == bel || eightBitEnd) {
        completeString();
        frame_ = Frame::Ground;
      } else if (control) {
        release(out);
        step(byte, out);
      } else {
        held_ += static_cast<char>(byte);
        if (held_.size() > longestString) {
          dropHeld();
          frame_ = Frame::DiscardString;
        }
      }
      return;

    case Frame::StringEscape:
      if (byte == '\\') {
        completeString();
        frame_ = Frame::Ground;
        return;
      }
      restartAtEscape(byte, out);
      return;

    case Frame::DiscardCsi:
      if (byte >= 0x20 && byte < 0x40) return;
      frame_ = Frame::Ground;
      if (byte >= 0x40 && byte < 0x7F) return;
      step(byte, out);
      return;

    case Frame::DiscardString:
      if (byte == esc) {
        frame_ = Frame::DiscardEscape;
      } else if (byte == bel || eightBitEnd) {
        frame_ = Frame::Ground;
      } else if (control) {
        frame_ = Frame::Ground;
        step(byte, out);
      }
      return;

    case Frame::DiscardEscape:
      if (byte == '\\') {
        frame_ = Frame::Ground;
        return;
      }
      restartAtEscape(byte, out);
      return;
  }
}

std::vector<KeyCode> KeyDecoder::feed(std::string_view bytes) {
  std::vector<KeyCode> out;
  if (!keys_) return out;
  for (char byte : bytes) step(static_cast<unsigned char>(byte), out);
  forwardPending(out);
  return out;
}

std::vector<KeyDecoder::ControlSequence> KeyDecoder::takeControlSequences() {
  std::vector<ControlSequence> out;
  out.swap(sequences_);
  return out;
}

std::vector<KeyDecoder::ControlString> KeyDecoder::takeControlStrings() {
  std::vector<ControlString> out;
  out.swap(strings_);
  return out;
}

// Nothing more came: what is held was typed (a lone Esc, Alt+[ or Alt+_
// and the keys after it), or is the rest of something over-long, which is
// dropped.
std::vector<KeyCode> KeyDecoder::flushPending() {
  std::vector<KeyCode> out;
  if (!keys_) return out;
  // What a release reads again may begin another sequence; each round
  // takes at least its introducer.
  while (frame_ != Frame::Ground) {
    switch (frame_) {
      case Frame::Escape:
      case Frame::ApcStart:
      case Frame::Csi:
      case Frame::String: release(out); break;
      case Frame::StringEscape:
      case Frame::DiscardEscape:
        // The string is given up; the Esc after it is a key of its own.
        holdLoneEscape();
        release(out);
        break;
      case Frame::DiscardCsi:
      case Frame::DiscardString:
      case Frame::Ground: frame_ = Frame::Ground; break;
    }
  }
  forwardPending(out);
  drain(out, true);
  return out;
}

}  // namespace platform::terminal
