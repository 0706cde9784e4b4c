// Working precision, rounding, conversions, sine and arctangent, 32-bit
// integer helpers and the time-of-day clock. Every fault stops the run
// through raiseRunTimeError, as an explicit check (no hardware traps).
#pragma once

#include <cstdint>
#include <limits>

namespace runtime {

// Every floating expression is evaluated with a 64-bit significand.
using Working = long double;
static_assert(std::numeric_limits<Working>::digits >= 64,
              "the working precision needs a 64-bit significand (x86-64 long double)");

using Single = float;
using Double = double;

// Round-to-nearest, ties to even, with the range checked on the rounded value.
std::int16_t roundToInteger(Working value);  // outside int16: error 6
std::int32_t roundToLong(Working value);     // outside int32: error 6
Working floorValue(Working value);           // toward minus infinity, never faults
inline Working toFloating(std::int16_t value) { return value; }

// Storing a working value: rounded once; a finite value beyond the range of
// the type (or a NaN) stops the run with error 6.
Single toSingle(Working value);
Double toDouble(Working value);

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
