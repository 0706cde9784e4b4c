// The floating unit's rounding and storing steps that the drawing loop runs
// every segment, inline. On x86-64 they are single instructions; elsewhere
// (a WebAssembly build, say) the portable forms below, which give the same
// results, stand in for them.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace runtime::float_unit {

// The double sum a + b, the exact sum rounded once, and what that rounding
// left off (two-sum): zero exactly when the double sum is exact, NaN when it
// is not finite.
struct TwoSum {
  double sum;
  double error;
};
inline TwoSum twoSum(double a, double b) {
  const double sum = a + b;
  const double bPart = sum - a;
  return {sum, (a - (sum - bPart)) + (b - bPart)};
}

// Always compiled, so that the tests can hold them to the instructions.
namespace portable {

// What the instructions give for NaN and values beyond 64 bits: the
// "integer indefinite", which no range check of ours accepts.
inline constexpr std::int64_t indefinite = std::numeric_limits<std::int64_t>::min();

// Nearest, ties to even (the rounding mode that setFloatingPointEnvironment
// sets), in one step from the value.
inline std::int64_t roundToInt64(long double value) {
  long double rounded = std::nearbyint(value);
  if (!(rounded >= -0x1p63L && rounded < 0x1p63L)) return indefinite;
  return static_cast<std::int64_t>(rounded);
}
inline std::int64_t roundToInt64(double value) {
  // Below 2^51 the sum with 1.5 * 2^52 lands where a double's unit is 1, so
  // the add itself rounds, and the whole number sits in the low bits: an add
  // and a move. WebAssembly's conversion costs several times that, as the
  // engine checks its range by converting back.
  constexpr double shift = 0x1.8p52;
  if (std::fabs(value) < 0x1p51) [[likely]]
    return std::bit_cast<std::int64_t>(value + shift) - std::bit_cast<std::int64_t>(shift);
  double rounded = std::nearbyint(value);
  if (!(rounded >= -0x1p63 && rounded < 0x1p63)) return indefinite;
  return static_cast<std::int64_t>(rounded);
}

// target := value rounded once to double.
inline void storeDouble(double& target, long double value) { target = static_cast<double>(value); }

// A working result as the floating unit holds it: rounded to a 64-bit
// significand, nearest, ties to even. Nothing to do where long double is
// that format; where it is wider (IEEE quad in WebAssembly) the result of
// each operation goes through this before it is kept, stored or compared.
inline long double roundTo64Bits(long double value) {
  if constexpr (std::numeric_limits<long double>::digits == 64) {
    return value;
  } else {
    if (!std::isfinite(value) || value == 0) return value;
    int exponent = 0;
    const long double fraction = std::frexp(value, &exponent);  // in [0.5, 1)
    return std::ldexp(std::nearbyint(std::ldexp(fraction, 64)), exponent - 64);
  }
}

// The sum of two doubles as the floating unit forms and stores it (rounded
// to a 64-bit significand, then to double), in doubles alone: where long
// double is a software type this keeps it out of the drawing's running
// sum. Infinite where the stored sum overflows, NaN from a NaN.
//
// The double sum s is the exact sum rounded once; e is what that rounding
// left off (two-sum), |e| <= half a unit of s. Rounding first to 64 bits
// changes the result only where it lands on the midpoint between s and its
// neighbour on e's side, within half a 64-bit unit (1/4096 of a unit of s)
// of it; that tie then goes to the even one of the two. An even s keeps
// it, and so does a power of two (which is even) with the finer grid below.
inline double sumRoundedTwice(double a, double b) {
  const auto [sum, error] = twoSum(a, b);
  if (error == 0 || !std::isfinite(sum)) return sum;
  const auto bits = std::bit_cast<std::uint64_t>(sum);
  if ((bits & 1) == 0) return sum;
  // Odd, so not a power of two: both neighbours lie one unit away. Neither
  // difference below loses a bit where it could change the answer.
  const double nearerZero = std::bit_cast<double>(bits - 1);
  const double unit = sum - nearerZero;  // with the sign of sum
  const double fromMidpoint = 0.5 * std::fabs(unit) - std::fabs(error);
  if (fromMidpoint * 4096 > std::fabs(unit)) return sum;
  return (error > 0) == (sum > 0) ? sum + unit : nearerZero;
}

}  // namespace portable

// The x87 results are already rounded.
inline long double roundTo64Bits(long double value) {
#if defined(__x86_64__)
  return value;
#else
  return portable::roundTo64Bits(value);
#endif
}

#if defined(__x86_64__)

// The x87 rounding store.
inline std::int64_t roundToInt64(long double value) {
  std::int64_t rounded;
  asm("fistpll %0" : "=m"(rounded) : "t"(value) : "st");
  return rounded;
}
// The SSE conversion, cheaper than the x87 one for a value that is already
// a double.
inline std::int64_t roundToInt64(double value) { return _mm_cvtsd_si64(_mm_set_sd(value)); }
// Straight from the x87 stack into memory: the next step then waits for one
// trip through memory, not for a copy into the SSE registers and back too.
inline void storeDouble(double& target, long double value) { asm("fstpl %0" : "=m"(target) : "t"(value) : "st"); }

#else

using portable::roundToInt64;
using portable::storeDouble;

#endif

}  // namespace runtime::float_unit
