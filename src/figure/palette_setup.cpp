// The status-text colour and the 18 drawing colours of a hue circle, given
// to the attributes so that successive drawing colours lie 7 hues apart.
#include "figure/figure.h"
#include "graphics/palette.h"
#include "runtime/program_end.h"

namespace figure {

// Attribute that receives each triple, as offsets from attribute 15.
const std::array<std::int16_t, 19> colorOrderOffsets = {0,  1, 14, 9,  4, 17, 12, 7,  2, 15,
                                                        10, 5, 18, 13, 8, 3,  16, 11, 6};

// Triple 0 is the status text; 1..18 go once round the hue circle.
const std::array<PaletteTriple, 19> paletteTriples = {{
    {24, 48, 24}, {63, 0, 63}, {63, 0, 48}, {63, 0, 34}, {63, 0, 0},  {63, 30, 0}, {63, 50, 0},
    {63, 63, 0},  {54, 63, 0}, {42, 63, 0}, {0, 63, 0},  {0, 63, 30}, {0, 63, 50}, {0, 63, 63},
    {0, 52, 63},  {0, 32, 63}, {0, 0, 63},  {38, 0, 63}, {48, 0, 63},
}};

std::int16_t colorOrder(int index) { return figureState().colorOrder.at(static_cast<std::size_t>(index - 15)); }

void setUpPalette() {
  auto& order = figureState().colorOrder;
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::int16_t>(colorOrderOffsets[i] + 15);
  for (std::size_t i = 0; i < order.size(); ++i) {
    const PaletteTriple& triple = paletteTriples[i];
    std::int32_t packed = 0;
    std::int32_t multiplier = 1;
    for (std::int32_t channel : {triple.red, triple.green, triple.blue}) {
      packed += runtime::multiplyLong(channel, multiplier);
      multiplier = runtime::multiplyLong(multiplier, 256);
    }
    runtime::markCallSite();
    graphics::setPaletteEntry(order[i], packed);
  }
}

}  // namespace figure
