#include "character_set.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <cstdlib>

#include "graphics/pc_charset.h"

namespace platform::terminal {

namespace {

bool namesUtf8(const std::string& codeset) {
  std::string letters;
  for (char ch : codeset)
    if (std::isalnum(static_cast<unsigned char>(ch)))
      letters += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return letters == "utf8";
}

// One conversion of a whole input; false when iconv refuses any of it.
bool convert(iconv_t converter, const std::string& in, std::string& out) {
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  char buffer[16];
  char* input = const_cast<char*>(in.data());
  std::size_t inputLeft = in.size();
  char* output = buffer;
  std::size_t outputLeft = sizeof buffer;
  if (iconv(converter, &input, &inputLeft, &output, &outputLeft) == static_cast<std::size_t>(-1)) return false;
  // Stateful sets end in their initial shift state.
  if (iconv(converter, nullptr, nullptr, &output, &outputLeft) == static_cast<std::size_t>(-1)) return false;
  out.assign(buffer, static_cast<std::size_t>(output - buffer));
  return inputLeft == 0;
}

// The codeset part of a locale name ("de_DE.ISO-8859-1@euro").
std::string codesetOfName(const char* name) {
  std::string text(name);
  std::size_t dot = text.find('.');
  if (dot == std::string::npos) return {};
  std::size_t at = text.find('@', dot);
  return text.substr(dot + 1, at == std::string::npos ? std::string::npos : at - dot - 1);
}

}  // namespace

CharacterSet CharacterSet::fromLocale() {
  if (locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0))) {
    std::string codeset = nl_langinfo_l(CODESET, locale);
    freelocale(locale);
    return CharacterSet(codeset);
  }
  // A locale that is not installed: the set its name asks for, since the
  // terminal was most likely set up with the same name.
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (!value || !*value) continue;
    std::string codeset = codesetOfName(value);
    return CharacterSet(codeset.empty() ? "ANSI_X3.4-1968" : codeset);
  }
  return CharacterSet("ANSI_X3.4-1968");
}

const CharacterSet& CharacterSet::utf8() {
  static const CharacterSet set("UTF-8");
  return set;
}

CharacterSet::CharacterSet(const std::string& codeset) : name_(codeset), utf8_(namesUtf8(codeset)) {
  if (utf8_) return;
  for (char32_t ch = 0x20; ch < 0x7F; ++ch) {
    toBytes_[ch] = std::string(1, static_cast<char>(ch));
    fromByte_[ch] = ch;
  }
  iconv_t out = iconv_open(codeset.c_str(), "UTF-8");
  if (out == reinterpret_cast<iconv_t>(-1)) return;
  for (int code = 0x80; code < 0x100; ++code) {
    char32_t ch = graphics::pcToUnicode(static_cast<std::uint8_t>(code));
    std::string utf8, bytes;
    graphics::appendUtf8(utf8, ch);
    // One byte, one column: a wide character of a multi-byte set would
    // shift the rest of the row.
    if (convert(out, utf8, bytes) && bytes.size() == 1) toBytes_[ch] = bytes;
  }
  iconv_close(out);

  iconv_t in = iconv_open("UTF-8", codeset.c_str());
  if (in == reinterpret_cast<iconv_t>(-1)) return;
  for (int byte = 0x80; byte < 0x100; ++byte) {
    std::string utf8;
    if (!convert(in, std::string(1, static_cast<char>(byte)), utf8) || utf8.empty()) continue;
    // Back from UTF-8: one character only.
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    char32_t ch = 0;
    if (utf8.size() == 2 && (p[0] & 0xE0) == 0xC0)
      ch = (p[0] & 0x1Fu) << 6 | (p[1] & 0x3Fu);
    else if (utf8.size() == 3 && (p[0] & 0xF0) == 0xE0)
      ch = (p[0] & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
    if (ch >= 0xA0) fromByte_[static_cast<std::size_t>(byte)] = ch;
  }
  iconv_close(in);
}

bool CharacterSet::canShow(char32_t ch) const { return utf8_ || toBytes_.count(ch) != 0; }

void CharacterSet::append(std::string& out, char32_t ch) const {
  if (utf8_) {
    graphics::appendUtf8(out, ch);
    return;
  }
  auto found = toBytes_.find(ch);
  out += found == toBytes_.end() ? std::string("?") : found->second;
}

}  // namespace platform::terminal
