// The PC character set (code page 437) as Unicode code points, and those in
// UTF-8.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace graphics {

// Codes 0..31 and 127 are shown as the PC's pictures (smileys, arrows, ...),
// not as control characters; 128..255 are the code page's letters and
// box-drawing characters.
char32_t pcToUnicode(std::uint8_t code);

// The PC code of a Unicode code point, or -1 when the set has none.
int unicodeToPc(char32_t codePoint);

// The code point in UTF-8, at the end of `out`.
void appendUtf8(std::string& out, char32_t codePoint);

}  // namespace graphics
