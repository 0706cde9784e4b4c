#include "numbers.h"

#include <cmath>
#include <limits>

#include "clock.h"
#include "program_end.h"

namespace runtime {

namespace detail {
void overflowFault() { raiseRunTimeError(ErrorCode::Overflow); }
Double extendedSum(Double a, Double b) {
  if constexpr (std::numeric_limits<Working>::digits == 64) {
    addToDouble(a, Working{b});
    return a;
  } else {
    // A software long double costs far more than these few double steps.
    const Double sum = float_unit::portable::sumRoundedTwice(a, b);
    if (!(sum - sum == 0)) [[unlikely]]  // infinite or NaN
      overflowFault();
    return sum;
  }
}
}  // namespace detail

Working floorValue(Working value) { return std::floor(float_unit::roundTo64Bits(value)); }

Working divide(Working dividend, Working divisor) {
  // The operands are often a difference or product just formed.
  dividend = float_unit::roundTo64Bits(dividend);
  divisor = float_unit::roundTo64Bits(divisor);
  if (divisor == 0) {
    if (dividend == 0 || std::isnan(dividend)) raiseRunTimeError(ErrorCode::Overflow);
    raiseRunTimeError(ErrorCode::DivisionByZero);
  }
  Working quotient = dividend / divisor;
  if (!std::isfinite(quotient)) raiseRunTimeError(ErrorCode::Overflow);
  return quotient;
}

Working sine(Working radians) {
  if (!(std::fabs(radians) <= 2147483648.0L)) raiseRunTimeError(ErrorCode::IllegalFunctionCall);
  return std::sin(radians);
}

Working arctangent(Working value) {
  if (std::isnan(value)) raiseRunTimeError(ErrorCode::Overflow);
  return std::atan(value);
}

std::int32_t multiplyLong(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(a) * b));
}

// In doubles, which read the clock at every phase wrap without long double.
// The hundredths are a whole number, exact in a double. Their hundredth is
// either exact in a single or not a binary fraction at all, and then at
// least 2^-30 of itself away from any midpoint between singles: rounded to
// 53 bits or to 64, it rounds to the same single.
Single secondsFromTimeOfDay(const TimeOfDay& time) {
  std::int32_t minutes = time.hours * 60 + time.minutes;
  const Double hundredths = (static_cast<Double>(minutes) * 60 + time.seconds) * 100 + time.hundredths;
  return singleFromDouble(hundredths / 100);
}

Single secondsSinceMidnight() { return secondsFromTimeOfDay(os::timeOfDay()); }

}  // namespace runtime
