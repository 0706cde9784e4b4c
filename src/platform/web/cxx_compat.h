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
#endif
