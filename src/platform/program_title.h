// The program's name as a window or a page shows it.
#pragma once

namespace platform {
inline constexpr const char* programTitle = "Lissajous Figures";
}  // namespace platform
