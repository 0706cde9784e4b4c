// The parts of C++20 that emscripten's libc++ does not have yet, given to
// every source of the WebAssembly build (-include).
#pragma once

#ifdef __cplusplus
#include <bit>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif

#include <charconv>
#include <cstdio>

#if !defined(__cpp_lib_to_chars)
namespace std {
// The scientific form with a precision only, which is all the sources use:
// through this C library's printf, whose expansion is exact to the last
// digit, as the standard's is.
inline to_chars_result to_chars(char* first, char* last, float value, chars_format, int precision) {
  const int written = snprintf(first, static_cast<size_t>(last - first), "%.*e", precision, double{value});
  if (written < 0 || written >= last - first) return {last, errc::value_too_large};
  return {first + written, errc{}};
}
}  // namespace std
#endif
#endif
