// The display's character fonts, converted at build time from the
// distribution's VGA console fonts and indexed by the PC character set.
#pragma once

#include <array>
#include <cstdint>

namespace graphics {

using Glyph8x8 = std::array<std::uint8_t, 8>;  // one byte per scan line, bit 7 leftmost
using Glyph8x16 = std::array<std::uint8_t, 16>;

const Glyph8x8& glyph8x8(std::uint8_t code);
const Glyph8x16& glyph8x16(std::uint8_t code);

}  // namespace graphics
