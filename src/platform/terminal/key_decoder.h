// The keys of the PC keyboard from the bytes a terminal sends. The key
// sequences and their modifiers are libtermkey's; this maps its keys onto
// character and scan codes, and frames the sequences first, so that what
// libtermkey cannot take safely (terminal answers, strings, over-long or
// malformed sequences) never reaches it and never turns into typed keys.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/character_set.h"
#include "runtime/keyboard.h"

struct TermKey;

namespace platform::terminal {

class KeyDecoder {
 public:
  // The terminal's name selects its terminfo key table; an unknown name
  // leaves the common ECMA-48 sequences, which libtermkey always knows.
  // Typed characters are read in the terminal's character set.
  explicit KeyDecoder(const char* terminalName, const CharacterSet& charset = CharacterSet::utf8());
  ~KeyDecoder();
  KeyDecoder(const KeyDecoder&) = delete;
  KeyDecoder& operator=(const KeyDecoder&) = delete;

  bool valid() const { return keys_ != nullptr; }

  // The keys completed by these bytes. Keys that a PC keyboard cannot type
  // (mouse reports, unknown sequences) are left out.
  std::vector<runtime::KeyCode> feed(std::string_view bytes);

  // Bytes that may still begin a longer sequence (a lone Esc, a sequence
  // or string not yet ended) are held back; when no more arrive within
  // waitMilliseconds(), flushPending() takes them as the keys they are
  // (Esc, Alt+_ and what was typed after it).
  bool hasPending() const;
  int waitMilliseconds() const;
  std::vector<runtime::KeyCode> flushPending();

  // Control sequences that are no key (the terminal's answers to queries),
  // in the order they came, since the last call. Missing values are -1.
  struct ControlSequence {
    unsigned long command = 0;  // final byte | leading byte << 8 | intermediate << 16
    std::vector<long> arguments;
  };
  std::vector<ControlSequence> takeControlSequences();

  // Strings the terminal sent, ended by ST or BEL: device control (ESC P),
  // operating system commands (ESC ]) and the application program
  // commands that begin with G (ESC _ G, the kitty graphics answers; any
  // other ESC _ is the key Alt+_). The text is what stands between the
  // introducer and the terminator.
  struct ControlString {
    char kind = 0;  // 'P', ']' or '_'
    std::string text;
  };
  std::vector<ControlString> takeControlStrings();

  // Bytes held back now, here and in libtermkey: never more than a few
  // hundred, whatever was sent.
  std::size_t bytesHeld() const;

 private:
  // Where the framing stands between two bytes.
  enum class Frame { Ground, Escape, ApcStart, Csi, String, StringEscape, DiscardCsi, DiscardString, DiscardEscape };

  void step(unsigned char byte, std::vector<runtime::KeyCode>& out);
  void dropHeld();
  std::string heldWithPrefix() const;
  void forwardHeldThenRead(unsigned char byte, std::vector<runtime::KeyCode>& out);
  void holdLoneEscape();
  void restartAtEscape(unsigned char byte, std::vector<runtime::KeyCode>& out);
  void holdEightBitIntroducer(unsigned char byte);
  void completeCsi();
  void completeString();
  void release(std::vector<runtime::KeyCode>& out);
  void forwardPending(std::vector<runtime::KeyCode>& out);
  void push(std::string_view bytes, std::vector<runtime::KeyCode>& out, bool force);
  void drain(std::vector<runtime::KeyCode>& out, bool force);

  TermKey* keys_ = nullptr;
  const CharacterSet& charset_;
  bool termkeyPending_ = false;
  Frame frame_ = Frame::Ground;
  std::string held_;          // the sequence being framed, introducer included
  bool prefixed_ = false;     // an Esc before it (Alt with the sequence)
  std::string forward_;       // complete bytes not yet given to libtermkey
  int utf8Continuation_ = 0;  // bytes still due of a UTF-8 character
  char stringKind_ = 0;
  std::vector<ControlSequence> sequences_;
  std::vector<ControlString> strings_;
};

}  // namespace platform::terminal
