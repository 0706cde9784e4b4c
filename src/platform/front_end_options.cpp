#include "front_end_options.h"

namespace platform {

std::optional<TerminalGraphics> terminalGraphicsNamed(std::string_view name) {
  for (std::size_t i = 0; i < terminalGraphicsNames.size(); ++i)
    if (terminalGraphicsNames[i] == name) return static_cast<TerminalGraphics>(i);
  return std::nullopt;
}

std::optional<TerminalGraphics> parseGraphicsOverride(const char* value, std::string* error) {
  if (!value || !*value) return std::nullopt;
  std::string_view name(value);
  if (std::optional<TerminalGraphics> named = terminalGraphicsNamed(name)) return named;
  if (error) {
    *error = "LISSAJOUS_GRAPHICS=" + std::string(name) + " is not one of ";
    for (std::string_view known : terminalGraphicsNames) *error += std::string(known) + ", ";
    error->resize(error->size() - 2);
  }
  return std::nullopt;
}

}  // namespace platform
