// The window front end: shows the display model in an SDL window, turns
// its keys into PC key codes and sounds the bell. Open for the measuring
// program, which reads the frame counts.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/front_end.h"

namespace platform::window {

class WindowFrontEnd : public FrontEnd {
 public:
  virtual std::uint64_t framesPresented() const = 0;
  virtual std::optional<std::chrono::steady_clock::time_point> firstFrameTime() const = 0;
};

// nullptr when no graphical display can be opened.
std::unique_ptr<WindowFrontEnd> openWindow();

}  // namespace platform::window
