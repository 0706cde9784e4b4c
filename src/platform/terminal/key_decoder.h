// The keys of the PC keyboard from the bytes a terminal sends. The escape
// sequences, their modifiers and the lone-Esc timeout are libtermkey's;
// this only maps its keys onto character and scan codes.
#pragma once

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

  // Bytes that may still begin a longer sequence (a lone Esc) are held
  // back; when no more arrive within waitMilliseconds(), flushPending()
  // takes them as they are.
  bool hasPending() const { return pending_; }
  int waitMilliseconds() const;
  std::vector<runtime::KeyCode> flushPending();

  // Control sequences that are no key (the terminal's answers to queries),
  // in the order they came, since the last call.
  struct ControlSequence {
    unsigned long command = 0;  // final byte | leading byte << 8 | intermediate << 16
    std::vector<long> arguments;
  };
  std::vector<ControlSequence> takeControlSequences();

 private:
  void drain(std::vector<runtime::KeyCode>& out, bool force);
  TermKey* keys_ = nullptr;
  const CharacterSet& charset_;
  bool pending_ = false;
  std::vector<ControlSequence> sequences_;
};

}  // namespace platform::terminal
