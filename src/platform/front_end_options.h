// What the user asked of the front ends before the run: which one, and how a
// terminal draws the picture. Read once, from the command line or the
// environment, and handed to runWithFrontEnd.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The window when one can be opened, else the terminal; or the one asked
// for, and no other. ForeignWindow draws into FrontEndOptions::foreignWindow.
enum class FrontEndChoice { Automatic, Terminal, Window, ForeignWindow };

// A window that someone else made, for the window front end to draw into:
// a screen saver's (its own window, or the root window), picture only.
struct ForeignWindow {
  // The root window of the display's default screen, else `id`.
  bool root = false;
  std::uint64_t id = 0;
};

// How a terminal draws the 320x200 picture when asked by name: real pixels
// (sixel, the kitty graphics protocol), braille dots, or coloured blanks.
enum class TerminalGraphics { Sixel, Kitty, Braille, Blocks };
// Their names, in the enumeration's order.
inline constexpr std::array<std::string_view, 4> terminalGraphicsNames{"sixel", "kitty", "braille", "blocks"};
std::optional<TerminalGraphics> terminalGraphicsNamed(std::string_view name);

// LISSAJOUS_GRAPHICS's value: null or empty means no choice; anything not
// in the list leaves `error` set.
std::optional<TerminalGraphics> parseGraphicsOverride(const char* value, std::string* error);

struct FrontEndOptions {
  FrontEndChoice choice = FrontEndChoice::Automatic;
  std::optional<TerminalGraphics> graphics;  // none: as the terminal answers
  ForeignWindow foreignWindow;               // for FrontEndChoice::ForeignWindow
};

}  // namespace platform
