// What a terminal sends, into the input reader: keys and the answers to the
// start-up queries, over the real libtermkey. The first byte chooses the
// terminal and its character set; then each control byte gives the length
// of the next read (its low six bits) and whether a pause follows it, the
// decoder's wait running out (bit 6).
//
// Besides the sanitizers it checks that every key is one a PC keyboard
// gives, that there are never more keys than bytes, that the answers
// stay within their bounds, that a pause leaves nothing held, that what is
// held stays small whatever comes, and that the keys and answers do not
// depend on where the reads split the bytes between two pauses.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/character_set.h"
#include "platform/terminal/terminal_input.h"
#include "runtime/keyboard.h"

namespace {

using platform::terminal::CharacterSet;
using platform::terminal::InputReader;
using platform::terminal::TerminalAnswers;
using runtime::KeyCode;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

// The extended keys of the PC keyboard's table that a terminal can type.
bool isExtendedKey(int scan) {
  auto in = [scan](int first, int last) { return scan >= first && scan <= last; };
  return scan == 3 || scan == 15 ||                               // Ctrl+2, Shift+Tab
         in(16, 25) || in(30, 38) || in(44, 50) ||                // Alt+letters
         in(59, 68) || in(84, 113) || in(133, 140) ||             // function keys
         in(71, 73) || scan == 75 || scan == 77 || in(79, 83) ||  // the cursor block
         in(114, 119) || scan == 132 || in(120, 131);             // Ctrl+cursor, Alt+digits
}

void checkKey(KeyCode key) {
  if (key.character == 0) {
    if (!isExtendedKey(key.scan)) fail("an extended key that the keyboard table does not have");
    return;
  }
  if (key.scan == 0) return;
  // Characters with a scan code: Esc, Backspace, Tab, Enter and Ctrl+Enter.
  bool named = (key.character == 27 && key.scan == 1) || (key.character == 8 && key.scan == 14) ||
               (key.character == 9 && key.scan == 15) ||
               (key.scan == 28 && (key.character == 13 || key.character == 10));
  if (!named) fail("a character with a scan code no key has");
}

void checkAnswers(const TerminalAnswers& a) {
  if (a.cellWidth < 0 || a.cellHeight < 0) fail("a negative cell size");
  if ((a.cellWidth == 0) != (a.cellHeight == 0)) fail("half a cell size");
  if (a.graphicsLimitWidth < 0 || a.graphicsLimitWidth > 32768 || a.graphicsLimitHeight < 0 ||
      a.graphicsLimitHeight > 32768)
    fail("a graphics limit out of bounds");
  if ((a.graphicsLimitWidth == 0) != (a.graphicsLimitHeight == 0)) fail("half a graphics limit");
  if (a.sixel && !a.deviceAttributes) fail("sixel without the device attributes");
}

bool sameAnswers(const TerminalAnswers& a, const TerminalAnswers& b) {
  return a.deviceAttributes == b.deviceAttributes && a.sixel == b.sixel && a.kitty == b.kitty &&
         a.cellWidth == b.cellWidth && a.cellHeight == b.cellHeight && a.graphicsLimitWidth == b.graphicsLimitWidth &&
         a.graphicsLimitHeight == b.graphicsLimitHeight;
}

bool sameKeys(const std::vector<KeyCode>& a, const std::vector<KeyCode>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].character != b[i].character || a[i].scan != b[i].scan) return false;
  return true;
}

// Far more than any sequence or string is held; a little over the bounds.
constexpr std::size_t mostHeld = 600;

void take(std::vector<KeyCode>& into, const std::vector<KeyCode>& keys, std::size_t bytesSoFar) {
  for (KeyCode key : keys) checkKey(key);
  into.insert(into.end(), keys.begin(), keys.end());
  if (into.size() > bytesSoFar) fail("more keys than bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static const char* const terminals[] = {"xterm", "vt100", "screen", "no-such-terminal"};
  static const CharacterSet latin1("ISO-8859-1");
  const char* term = terminals[data[0] & 3];
  const CharacterSet& charset = (data[0] & 4) ? latin1 : CharacterSet::utf8();

  // Split as the control bytes say, and whole between the pauses.
  InputReader split(term, charset);
  InputReader whole(term, charset);
  std::vector<KeyCode> splitKeys, wholeKeys;
  std::string sincePause;
  std::size_t next = 1, fed = 0;
  while (next < size) {
    std::uint8_t control = data[next++];
    std::size_t length = std::min<std::size_t>(control & 0x3F, size - next);
    std::string_view bytes(reinterpret_cast<const char*>(data + next), length);
    next += length;
    fed += length;
    take(splitKeys, split.feed(bytes), fed);
    sincePause += bytes;
    if (split.bytesHeld() > mostHeld) fail("too much held back");
    checkAnswers(split.answers());
    if (control & 0x40) {
      take(splitKeys, split.flushPending(), fed);
      if (split.hasPending()) fail("still pending after the pause");
      if (split.bytesHeld() != 0) fail("bytes held after the pause");
      take(wholeKeys, whole.feed(sincePause), fed);
      take(wholeKeys, whole.flushPending(), fed);
      sincePause.clear();
      if (!sameKeys(splitKeys, wholeKeys)) fail("the keys depend on where the reads split");
      if (!sameAnswers(split.answers(), whole.answers())) fail("the answers depend on where the reads split");
    }
  }
  return 0;
}
