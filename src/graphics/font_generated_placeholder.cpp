// in progress: replaced by the fonts converted at build time
#include "font.h"
namespace graphics {
const Glyph8x8& glyph8x8(std::uint8_t) { static Glyph8x8 g{}; return g; }
const Glyph8x16& glyph8x16(std::uint8_t) { static Glyph8x16 g{}; return g; }
}
