#include <SDL2/SDL.h>

#include <cstdlib>

#include "platform/front_end.h"

namespace platform {

std::string windowUnavailableReason() {
  auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
  };
  if (!set("DISPLAY") && !set("WAYLAND_DISPLAY")) return "no graphical display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
  // SDL keeps the error of the failed open on this thread.
  std::string error = SDL_GetError();
  if (error.empty()) return "the window could not be opened";
  return "the window could not be opened: " + error;
}

}  // namespace platform
