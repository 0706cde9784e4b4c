// The 256 colour registers: the default palette of the 320x200 mode and
// single-register changes from packed colours.
#pragma once

#include <array>
#include <cstdint>

#include "display_adapter.h"

namespace graphics {

// R + 256*G + 65536*B, each channel 0..63; -1 leaves a register unchanged.
using PackedColor = std::int32_t;

const std::array<Rgb6, 256>& defaultPalette();
void loadDefaultPalette();
void setPaletteEntry(std::int16_t attribute, PackedColor color);

}  // namespace graphics
