// Turns one item of an entered line into a number of the wanted kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace console {

enum class NumberKind { Int16, Int32, Single, Double };

enum class ParseError { None, Overflow, TypeMismatch };
struct ParseResult {
  ParseError error = ParseError::None;
  NumberKind kind = NumberKind::Double;
  std::int32_t integer = 0;  // for Int16 and Int32
  double real = 0;           // for Single (already rounded to single) and Double
  std::size_t next = 0;      // index of the stop character (text size at the end)
  int stopCharacter = -1;    // -1: end of text
};
// Reads one item from `position`, with the blanks around it; `next` is where
// the item stops.
ParseResult parseNumberText(std::string_view text, std::size_t position, NumberKind kind);

}  // namespace console
