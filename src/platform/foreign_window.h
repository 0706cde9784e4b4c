// A window that someone else made, for the window front end to draw into:
// a screen saver's (its own window, or the root window), picture only.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

struct ForeignWindow {
  // The root window of the display's default screen, else `id`.
  bool root = false;
  std::uint64_t id = 0;
};

// Set before runWithFrontEnd with FrontEndChoice::ForeignWindow.
void setForeignWindow(const ForeignWindow& window);
const ForeignWindow& foreignWindow();

// An X window id as xscreensaver and xwininfo write it: decimal or 0x hex.
std::optional<std::uint64_t> parseWindowId(std::string_view text);

}  // namespace platform
