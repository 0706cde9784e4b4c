// Working precision, rounding, conversions, sine and arctangent, 32-bit
// integer helpers and the time-of-day clock. Every fault stops the run
// through raiseRunTimeError, as an explicit check (no hardware traps).
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "float_unit.h"

namespace runtime {

// Every floating expression is evaluated with a 64-bit significand.
using Working = long double;
static_assert(std::numeric_limits<Working>::digits >= 64,
              "the working precision needs a 64-bit significand (x86-64 long double)");

using Single = float;
using Double = double;

namespace detail {
[[noreturn]] void overflowFault();  // error 6, kept out of line

// Round-to-nearest, ties to even, in one step from the value, with the range
// of Int checked on the rounded value: outside it (or NaN) is error 6.
template <typename Int, typename Value>
inline Int roundChecked(Value value) {
  std::int64_t rounded = float_unit::roundToInt64(value);
  if (rounded < std::numeric_limits<Int>::min() || rounded > std::numeric_limits<Int>::max()) [[unlikely]]
    overflowFault();
  return static_cast<Int>(rounded);
}
}  // namespace detail

// Round-to-nearest, ties to even, with the range checked on the rounded
// value. Inline: the drawing loop rounds three times per segment. The double
// forms are for values that are already doubles, and cheaper.
inline std::int32_t roundToLong(Working value) {
  return detail::roundChecked<std::int32_t>(float_unit::roundTo64Bits(value));
}
inline std::int32_t roundDoubleToLong(double value) { return detail::roundChecked<std::int32_t>(value); }
inline std::int16_t roundDoubleToInteger(double value) { return detail::roundChecked<std::int16_t>(value); }
// The rounding alone: NaN and values beyond 64 bits give INT64_MIN.
inline std::int64_t roundDoubleToInt64(double value) { return float_unit::roundToInt64(value); }
Working floorValue(Working value);  // toward minus infinity, never faults
inline Working toFloating(std::int16_t value) { return value; }
// A working result kept in a variable, as the floating unit keeps it.
inline Working keepWorking(Working value) { return float_unit::roundTo64Bits(value); }

// Storing a working value: rounded once; a value beyond the range of the
// type (or a NaN) stops the run with error 6.
inline Single toSingle(Working value) {
  Single stored = static_cast<Single>(float_unit::roundTo64Bits(value));
  if (!(stored - stored == 0)) [[unlikely]]  // infinite or NaN
    detail::overflowFault();
  return stored;
}
inline Double toDouble(Working value) {
  Double stored = static_cast<Double>(float_unit::roundTo64Bits(value));
  if (!(stored - stored == 0)) [[unlikely]]
    detail::overflowFault();
  return stored;
}

// A value that is already a double, stored as a single: the same as
// toSingle, with no long double on the way (a software type in some
// builds). For results that are exact in a double, or shown to round alike.
inline Single singleFromDouble(Double value) {
  Single stored = static_cast<Single>(value);
  if (!(stored - stored == 0)) [[unlikely]]
    detail::overflowFault();
  return stored;
}

// toSingle(Working{a} - Working{b}), in doubles: exact where the exponents
// lie within 29 of each other; otherwise the difference lies within 2^-29
// of the larger, short of any midpoint next to it, and rounds back to it
// whichever way it is formed.
inline Single singleDifference(Single a, Single b) { return singleFromDouble(Double{a} - Double{b}); }

// target := toDouble(target + increment), for a running sum, stored as the
// floating unit stores it (float_unit.h): the drawing adds every segment.
inline void addToDouble(Double& target, Working increment) {
  // The smallest magnitude that rounds beyond the double range: the largest
  // double and half its last place (that tie goes up, the largest being odd).
  constexpr Working beyondDouble = Working{std::numeric_limits<Double>::max()} + 0x1p970L;
  Working sum = float_unit::roundTo64Bits(Working{target} + increment);
  if (!(std::fabs(sum) < beyondDouble)) [[unlikely]]  // also a NaN
    detail::overflowFault();
  float_unit::storeDouble(target, sum);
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
  const auto [sum, error] = float_unit::twoSum(a, b);
  if (error != 0) [[unlikely]]  // also a NaN from an infinite sum
    return detail::extendedSum(a, b);
  return sum;
}

// Division with the faults of the floating unit: x/0 is error 11, 0/0 error 6.
Working divide(Working dividend, Working divisor);

Working sine(Working radians);  // magnitude above 2^31: error 5
Working arctangent(Working value);

std::int32_t multiplyLong(std::int32_t a, std::int32_t b);  // low 32 bits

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
