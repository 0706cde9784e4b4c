/*
 * Turns the text of a window id into a number, refusing text that is not an id from end to end.
 */
#include "foreign_window.h"

#include <charconv>

namespace platform {

std::optional<std::uint64_t> parseWindowId(std::string_view text) {
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    // from_chars takes no 0x prefix, even in base 16: "0x1F" is cut to "1F" and gives 31.
    text.remove_prefix(2);
    base = 16;
  }
  std::uint64_t id = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id, base);
  // X ids are 29 bits; 0 is no window.
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || id == 0 || id > 0x1FFFFFFF)
    return std::nullopt;
  return id;
}

}  // namespace platform
