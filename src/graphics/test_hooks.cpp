/*
 * Sets the display to text mode, with the standard text colours, default cursor and a black
 * palette, before adopting the start-up mode anew.
 */
#include "test_hooks.h"

#include <array>

#include "display_adapter.h"

namespace graphics {

void resetScreenForTest() {
  auto& d = display();
  d.setMode(biosText80);
  d.setTextPalette(standardTextPalette);
  d.setCursorShape(CursorShape{});
  const std::array<Rgb6, 256> black{};
  d.setPaletteBlock(0, 256, black.data());
  adoptStartupMode();
}

}  // namespace graphics
