// The 256 colour registers: the default palette of the 320x200 mode and
// single-register changes from packed colours.
#pragma once

#include <array>
#include <cstdint>

#include "display_adapter.h"

namespace graphics {

// R + 256*G + 65536*B, each channel 0..63; -1 leaves a register unchanged.
using PackedColor = std::int32_t;

// The attribute-controller values of the 16 text colours (rgbRGB form).
inline constexpr std::array<std::uint8_t, 16> standardTextPalette{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                                                  0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

const std::array<Rgb6, 256>& defaultPalette();
void loadDefaultPalette();
void setPaletteEntry(std::int16_t attribute, PackedColor color);

}  // namespace graphics
