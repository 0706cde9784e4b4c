#include <SDL2/SDL.h>

#include <cstdlib>

#include "platform/front_end_choice.h"

namespace platform {

std::string windowUnavailableReason() {
  auto value = [](const char* name) -> std::string {
    const char* text = std::getenv(name);
    return text ? text : "";
  };
  const std::string x11 = value("DISPLAY"), wayland = value("WAYLAND_DISPLAY");
  if (x11.empty() && wayland.empty()) return "no graphical display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
  // The failed open has shut SDL down, and its error with it: ask the
  // display once more for the reason.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, x11.empty() ? "wayland" : "x11");
  std::string reason = "the window could not be opened";
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    reason = "cannot open the display " + (x11.empty() ? wayland : x11) + " (" + SDL_GetError() + ")";
  SDL_Quit();
  return reason;
}

}  // namespace platform
