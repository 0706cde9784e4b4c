// The window ids a screen saver hands its hacks.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// An X window id as xscreensaver and xwininfo write it: decimal or 0x hex.
std::optional<std::uint64_t> parseWindowId(std::string_view text);

}  // namespace platform
