// Working precision, rounding, conversions, sine and arctangent, 32-bit
// integer helpers and the time-of-day clock. Every fault stops the run
// through raiseRunTimeError, as an explicit check (no hardware traps).
#pragma once

#include <emmintrin.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace runtime {

// Every floating expression is evaluated with a 64-bit significand.
using Working = long double;
static_assert(std::numeric_limits<Working>::digits >= 64,
              "the working precision needs a 64-bit significand (x86-64 long double)");

using Single = float;
using Double = double;

namespace detail {
[[noreturn]] void overflowFault();  // error 6, kept out of line

// The x87 rounding store: nearest, ties to even, in one step from the
// working value. NaN and values beyond 64 bits give the "integer
// indefinite", which no range check below accepts.
inline std::int64_t roundToInt64(Working value) {
  std::int64_t rounded;
  asm("fistpll %0" : "=m"(rounded) : "t"(value) : "st");
  return rounded;
}
}  // namespace detail

// Round-to-nearest, ties to even, with the range checked on the rounded
// value. Inline: the drawing loop rounds three times per segment.
inline std::int16_t roundToInteger(Working value) {  // outside int16: error 6
  std::int64_t rounded = detail::roundToInt64(value);
  if (rounded < -32768 || rounded > 32767) [[unlikely]]
    detail::overflowFault();
  return static_cast<std::int16_t>(rounded);
}
inline std::int32_t roundToLong(Working value) {  // outside int32: error 6
  std::int64_t rounded = detail::roundToInt64(value);
  if (rounded < -2147483648LL || rounded > 2147483647LL) [[unlikely]]
    detail::overflowFault();
  return static_cast<std::int32_t>(rounded);
}
// The same rounding for a value that is already a double (it is exact in the
// working precision): the SSE conversion, which is cheaper than the x87 one.
inline std::int32_t roundDoubleToLong(double value) {
  std::int64_t rounded = _mm_cvtsd_si64(_mm_set_sd(value));
  if (rounded < -2147483648LL || rounded > 2147483647LL) [[unlikely]]
    detail::overflowFault();
  return static_cast<std::int32_t>(rounded);
}
// The rounding alone: NaN and values beyond 64 bits give INT64_MIN.
inline std::int64_t roundDoubleToInt64(double value) { return _mm_cvtsd_si64(_mm_set_sd(value)); }
inline std::int16_t roundDoubleToInteger(double value) {
  std::int64_t rounded = _mm_cvtsd_si64(_mm_set_sd(value));
  if (rounded < -32768 || rounded > 32767) [[unlikely]]
    detail::overflowFault();
  return static_cast<std::int16_t>(rounded);
}
Working floorValue(Working value);  // toward minus infinity, never faults
inline Working toFloating(std::int16_t value) { return value; }

// Storing a working value: rounded once; a value beyond the range of the
// type (or a NaN) stops the run with error 6.
inline Single toSingle(Working value) {
  Single stored = static_cast<Single>(value);
  if (!(stored - stored == 0)) [[unlikely]]  // infinite or NaN
    detail::overflowFault();
  return stored;
}
inline Double toDouble(Working value) {
  Double stored = static_cast<Double>(value);
  if (!(stored - stored == 0)) [[unlikely]]
    detail::overflowFault();
  return stored;
}

// target := toDouble(target + increment), for a running sum. The sum goes
// from the floating unit straight into target, rounded there as toDouble
// rounds it: the next step then waits for one trip through memory, not for
// a copy into the SSE registers and back as well.
inline void addToDouble(Double& target, Working increment) {
  // The smallest magnitude that rounds beyond the double range: the largest
  // double and half its last place (that tie goes up, the largest being odd).
  constexpr Working beyondDouble = Working{std::numeric_limits<Double>::max()} + 0x1p970L;
  Working sum = Working{target} + increment;
  if (!(std::fabs(sum) < beyondDouble)) [[unlikely]]  // also a NaN
    detail::overflowFault();
  asm("fstpl %0" : "=m"(target) : "t"(sum) : "st");
}

// toDouble(a + b) for two doubles, formed as addToDouble forms it (64-bit
// significand, checked, rounded to double), for a running sum kept in a
// register. Where the double addition is exact, which two-sum tells, both
// roundings give that sum; only an inexact or non-finite sum takes the
// floating unit.
namespace detail {
Double extendedSum(Double a, Double b);  // out of line
}  // namespace detail
inline Double sumToDouble(Double a, Double b) {
  const Double sum = a + b;
  const Double bPart = sum - a;
  const Double error = (a - (sum - bPart)) + (b - bPart);
  if (error != 0) [[unlikely]]  // also a NaN from an infinite sum
    return detail::extendedSum(a, b);
  return sum;
}

// Division with the faults of the floating unit: x/0 is error 11, 0/0 error 6.
Working divide(Working dividend, Working divisor);

Working sine(Working radians);  // magnitude above 2^31: error 5
Working arctangent(Working value);

std::int32_t multiplyLong(std::int32_t a, std::int32_t b);  // low 32 bits
int compareLong(std::int32_t a, std::int32_t b);            // -1, 0 or 1

struct TimeOfDay {
  int hours = 0;       // 0..23
  int minutes = 0;     // 0..59
  int seconds = 0;     // 0..59
  int hundredths = 0;  // 0..99
};

Single secondsFromTimeOfDay(const TimeOfDay& time);
Single secondsSinceMidnight();  // reads os::timeOfDay()

// Round to nearest even, extended precision; called once at start.
void setFloatingPointEnvironment();

}  // namespace runtime
