#include "pc_charset.h"

#include <iconv.h>

#include <algorithm>
#include <utility>

namespace graphics {

namespace {

// What the PC shows for the control codes 1..31.
constexpr char32_t pictureCharacters[32] = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};
constexpr char32_t house = U'\u2302';  // code 127

// The upper half comes from the C library's converter, so that the letters
// and box-drawing characters are the code page's own.
char32_t upperHalfFromIconv(iconv_t converter, std::uint8_t code) {
  char in[1] = {static_cast<char>(code)};
  unsigned char out[4] = {};
  char* inPointer = in;
  char* outPointer = reinterpret_cast<char*>(out);
  std::size_t inLeft = 1, outLeft = sizeof out;
  if (iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft) == static_cast<std::size_t>(-1) || outLeft != 0)
    return U'\uFFFD';
  return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | static_cast<std::uint32_t>(out[3]) << 24);
}

struct Tables {
  char32_t toUnicode[256];
  std::pair<char32_t, std::uint8_t> toPc[255];  // sorted by code point; code 0 left out

  Tables() {
    for (int code = 0; code < 32; ++code) toUnicode[code] = pictureCharacters[code];
    for (int code = 32; code < 127; ++code) toUnicode[code] = static_cast<char32_t>(code);
    toUnicode[127] = house;
    iconv_t converter = iconv_open("UTF-32LE", "CP437");
    for (int code = 128; code < 256; ++code)
      toUnicode[code] = converter == reinterpret_cast<iconv_t>(-1)
                            ? U'\uFFFD'
                            : upperHalfFromIconv(converter, static_cast<std::uint8_t>(code));
    if (converter != reinterpret_cast<iconv_t>(-1)) iconv_close(converter);

    // Code 0 shows as a blank too; a space must still come back as 32.
    for (int code = 1; code < 256; ++code) toPc[code - 1] = {toUnicode[code], static_cast<std::uint8_t>(code)};
    std::sort(std::begin(toPc), std::end(toPc));
  }
};

const Tables& tables() {
  static const Tables instance;
  return instance;
}

}  // namespace

char32_t pcToUnicode(std::uint8_t code) { return tables().toUnicode[code]; }

int unicodeToPc(char32_t codePoint) {
  const auto& toPc = tables().toPc;
  auto found = std::lower_bound(std::begin(toPc), std::end(toPc), std::pair<char32_t, std::uint8_t>{codePoint, 0});
  if (found == std::end(toPc) || found->first != codePoint || codePoint == U'\uFFFD') return -1;
  return found->second;
}

}  // namespace graphics
