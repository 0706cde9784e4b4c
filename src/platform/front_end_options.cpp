#include "front_end_options.h"

namespace platform {

namespace {

// The value as it may be shown on a terminal: control characters in it
// would act there, so they and the other bytes outside printable ASCII are
// written as \xHH.
std::string shownValue(std::string_view value) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : value) {
    auto byte = static_cast<unsigned char>(c);
    if (byte == '\\') {
      out += "\\\\";
    } else if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      out += "\\x";
      out += hex[byte >> 4];
      out += hex[byte & 0xF];
    }
  }
  return out;
}

}  // namespace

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
    *error = "LISSAJOUS_GRAPHICS=" + shownValue(name) + " is not one of ";
    for (std::string_view known : terminalGraphicsNames) *error += std::string(known) + ", ";
    error->resize(error->size() - 2);
  }
  return std::nullopt;
}

}  // namespace platform
