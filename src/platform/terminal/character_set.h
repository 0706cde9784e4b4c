// The character set the terminal uses, as the locale names it: UTF-8, or a
// legacy set reached through iconv, in which the PC characters it lacks are
// shown as '?'.
#pragma once

#include <array>
#include <string>
#include <unordered_map>

namespace platform::terminal {

class CharacterSet {
 public:
  // The set of LC_CTYPE (LC_ALL, LC_CTYPE, LANG), read without changing the
  // process's locale.
  static CharacterSet fromLocale();
  static const CharacterSet& utf8();

  // A codeset name as nl_langinfo(CODESET) gives it ("UTF-8",
  // "ISO-8859-1", "ANSI_X3.4-1968"); one iconv does not know counts as
  // ASCII.
  explicit CharacterSet(const std::string& codeset);

  bool isUtf8() const { return utf8_; }
  const std::string& name() const { return name_; }
  // Whether the character is sent as itself. UTF-8 has every character; a
  // legacy set the ASCII ones and the PC characters it holds.
  bool canShow(char32_t ch) const;
  // The character's bytes; '?' for one that cannot be shown.
  void append(std::string& out, char32_t ch) const;
  // The character a byte typed on a single-byte terminal stands for; 0 for
  // none (multi-byte sets, unassigned bytes).
  char32_t decodeByte(unsigned char byte) const { return utf8_ ? 0 : fromByte_[byte]; }

 private:
  std::string name_;
  bool utf8_ = false;
  std::unordered_map<char32_t, std::string> toBytes_;
  std::array<char32_t, 256> fromByte_{};
};

}  // namespace platform::terminal
