#include "palette.h"

#include "runtime/program_end.h"
#include "screen.h"

namespace graphics {

namespace {

constexpr std::uint8_t greyRamp[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};

// Nine blocks of one hue circle each: three intensities, each at three
// saturations (the five levels that a channel may take in the block).
constexpr std::uint8_t blockLevels[9][5] = {
    {0, 16, 31, 47, 63},  {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63}, {0, 7, 14, 21, 28},   {14, 17, 21, 24, 28},
    {20, 22, 24, 26, 28}, {0, 4, 8, 12, 16},    {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
};

struct LevelIndices {
  int red, green, blue;
};

// Round the hue circle in 24 steps from blue: six legs of four steps, on
// each of which one channel rises or falls between its lowest and highest
// level while the other two stay.
constexpr LevelIndices hueStep(int h) {
  int step = h % 4;
  switch (h / 4) {
    case 0: return {step, 0, 4};       // blue to magenta
    case 1: return {4, 0, 4 - step};   // magenta to red
    case 2: return {4, step, 0};       // red to yellow
    case 3: return {4 - step, 4, 0};   // yellow to green
    case 4: return {0, 4, step};       // green to cyan
    default: return {0, 4 - step, 4};  // cyan back toward blue
  }
}

std::array<Rgb6, 256> buildDefaultPalette() {
  std::array<Rgb6, 256> palette{};
  // The sixteen standard colours are the text colours of the same names.
  for (int i = 0; i < 16; ++i) palette[i] = textPaletteColor(standardTextPalette[i]);
  for (int i = 0; i < 16; ++i) palette[16 + i] = Rgb6{greyRamp[i], greyRamp[i], greyRamp[i]};
  for (int block = 0; block < 9; ++block)
    for (int h = 0; h < 24; ++h) {
      LevelIndices level = hueStep(h);
      const std::uint8_t* levels = blockLevels[block];
      palette[32 + 24 * block + h] = Rgb6{levels[level.red], levels[level.green], levels[level.blue]};
    }
  // 248..255 stay black.
  return palette;
}

}  // namespace

const std::array<Rgb6, 256>& defaultPalette() {
  static const std::array<Rgb6, 256> palette = buildDefaultPalette();
  return palette;
}

void loadDefaultPalette() { display().setPaletteBlock(0, 256, defaultPalette().data()); }

void setPaletteEntry(std::int16_t attribute, PackedColor color) {
  prepareScreen();
  if (color == -1) return;
  // Channels are six bits; anything in the gaps or the top byte is refused.
  if ((static_cast<std::uint32_t>(color) & ~std::uint32_t{0x003F3F3F}) != 0)
    runtime::raiseRunTimeError(runtime::ErrorCode::IllegalFunctionCall);
  auto value = static_cast<std::uint32_t>(color);
  display().setPaletteRegister(
      attribute & 0xFF, Rgb6{static_cast<std::uint8_t>(value & 0x3F), static_cast<std::uint8_t>(value >> 8 & 0x3F),
                             static_cast<std::uint8_t>(value >> 16 & 0x3F)});
}

}  // namespace graphics
