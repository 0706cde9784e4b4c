/*
 * Checks the numeric runtime: rounding to integers, storing as single or double, division, sine,
 * arctangent, 32-bit products and the time of day in seconds. Most tests walk a table of cases and
 * compare for exact equality, so inputs are built from powers of two that hit a tie or a limit
 * precisely. Fault cases pass a lambda to faultOf, which runs it as a program and hands back the
 * error number that the stopped run left behind. The expected values rest on a working type with a
 * 64-bit significand. The closing test does without the fixture and reads the real clock.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "runtime/clock.h"
#include "runtime/numbers.h"
#include "runtime/os_services.h"
#include "runtime/program_end.h"
#include "support/program_fixture.h"

namespace {

using runtime::Working;
using testing_support::ProgramFixture;

// The L suffix matters: a double literal would be off by about 1e-16, far more than the tolerance
// of two units, about 4e-19, used below.
constexpr Working pi = 3.141592653589793238462643383279502884L;

// Gives the gap between |x| and the next larger value, the yardstick for the tolerances below. At
// a power of two this is the wider gap: just below 1 the values lie half as far apart as ulpOf(1)
// says.
Working ulpOf(Working x) {
  Working magnitude = std::fabs(x);
  return std::nextafter(magnitude, HUGE_VALL) - magnitude;
}

class Numbers : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    // Redirected streams: a fault ends the run at once, without a key wait.
    setStandardStreams(false, false);
  }

  // Runs body, which must stop the run with a run-time error; returns its number.
  std::uint16_t faultOf(const std::function<void()>& body) {
    // The tables call this repeatedly within one test, so the number and message of an earlier
    // case are cleared before the body runs.
    runtime::resetProgramEnd();
    runtime::os::setExitMessage("");
    testing_support::RunResult result = run(body);
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value. After a failure here the error number is still returned and compared.
    EXPECT_TRUE(result.exited) << "the run did not stop";
    EXPECT_EQ(result.status, 1);
    return runtime::errorState();
  }
};

TEST_F(Numbers, RoundingToIntegersGoesToNearestWithTiesToEven) {
  struct Case {
    double value;
    std::int16_t expected;
  };
  // The limits are not symmetric: -32768.5 is a tie that goes to the even -32768 and fits, while
  // 32767.5 would go to 32768 and is a fault in the overflow test.
  const Case cases[] = {
      // clang-format off
      {0.5, 0},         {1.5, 2},          {2.5, 2},         {3.5, 4},            {-0.5, 0},
      {-1.5, -2},       {-2.5, -2},        {359.5, 360},     {360.5, 360},        {2.4999, 2},
      {-2.5001, -3},    {32767.4, 32767},  {-32768.5, -32768},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(runtime::roundDoubleToInteger(c.value), c.expected);
  }
}

TEST_F(Numbers, RoundingToLongGoesToNearestWithTiesToEven) {
  struct Case {
    Working value;
    std::int32_t expected;
  };
  // The last case lies just above the tie, so it gives 3. Passed through a double, the 2^-61 would
  // be lost and the remaining 2.5 would go to 2.
  const Case cases[] = {
      {4.5L, 4},
      {5.5L, 6},
      {-4.5L, -4},
      {2147483647.4L, 2147483647},
      {-2147483648.5L, -2147483647 - 1},
      {2.5L + 0x1p-61L, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<double>(c.value));
    EXPECT_EQ(runtime::roundToLong(c.value), c.expected);
  }
}

TEST_F(Numbers, RoundingOutsideTheTargetRangeStopsWithOverflow) {
  struct Case {
    const char* name;
    std::function<void()> body;
  };
  // The range applies to the rounded result, not to the argument: 32767.5 becomes 32768, and a
  // value slightly below -32768.5 becomes -32769. Infinity takes the same error.
  const Case cases[] = {
      {"32767.5", [] { runtime::roundDoubleToInteger(32767.5); }},
      {"-32769", [] { runtime::roundDoubleToInteger(-32769.0); }},
      {"-32768.5 and a bit", [] { runtime::roundDoubleToInteger(-32768.5 - 0x1p-30); }},
      {"1E30", [] { runtime::roundDoubleToInteger(1e30); }},
      {"2147483647.5", [] { runtime::roundToLong(2147483647.5L); }},
      {"-2147483649", [] { runtime::roundToLong(-2147483649.0L); }},
      {"infinity", [] { runtime::roundToLong(HUGE_VALL); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(faultOf(c.body), 6);
    // With position 0, rfind tests whether the message starts with this text. The address that
    // follows is left open.
    EXPECT_EQ(runtime::os::exitMessage().rfind("Overflow in module KOVRANT  at address ", 0), 0u)
        << runtime::os::exitMessage();
  }
}

TEST_F(Numbers, FloorRoundsTowardMinusInfinity) {
  struct Case {
    Working value, expected;
  };
  // Negative fractions go down, so even -1e-30 gives -1 where truncation would give 0. The result
  // stays in the working type: 1e20 and -2147483649 do not fit 32 bits.
  const Case cases[] = {
      {2.7L, 2},   {-0.5L, -1},    {-2.0L, -2},   {3.0L, 3},
      {0.999L, 0}, {1e20L, 1e20L}, {-1e-30L, -1}, {-2147483648.5L, -2147483649.0L},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<double>(c.value));
    EXPECT_EQ(runtime::floorValue(c.value), c.expected);
  }
}

TEST_F(Numbers, StoringRoundsOnceAndUnderflowsQuietly) {
  // Straight to single: just over half a unit above 1, so up. Through a
  // double the 2^-54 would be lost first and the tie would go down to 1.
  EXPECT_EQ(runtime::toSingle(1.0L + 0x1p-24L + 0x1p-54L), 1.0f + 0x1p-23f);
  EXPECT_EQ(runtime::toSingle(0.1L), 0.1f);
  EXPECT_EQ(runtime::toSingle(FLT_MAX), FLT_MAX);
  // Below half a unit past the largest single: still the largest single.
  EXPECT_EQ(runtime::toSingle(static_cast<Working>(FLT_MAX) + 0x1p103L - 0x1p80L), FLT_MAX);
  // 1e-50 is below half the smallest subnormal single, about 7e-46, and becomes 0. 1e-40 is above
  // that and below FLT_MIN, so it survives with reduced precision.
  EXPECT_EQ(runtime::toSingle(1e-50L), 0.0f);
  runtime::Single subnormal = runtime::toSingle(1e-40L);
  EXPECT_TRUE(subnormal > 0 && subnormal < FLT_MIN);
  EXPECT_EQ(runtime::toDouble(DBL_MAX), DBL_MAX);
  // The working type still holds 1e-400 as a nonzero value, so the underflow happens in the
  // conversion.
  EXPECT_EQ(runtime::toDouble(1e-400L), 0.0);
  EXPECT_EQ(runtime::toDouble(1.0L / 3), 1.0 / 3);
}

TEST_F(Numbers, StoringBeyondTheRangeOfTheTypeStopsWithOverflow) {
  struct Case {
    const char* name;
    std::function<void()> body;
  };
  // FLT_MAX is 2^128 - 2^104, so adding 2^103 lands midway between it and 2^128. The tie goes to
  // the even neighbour, 2^128, which no longer fits. For doubles the same happens with 2^970. NaN
  // reports the same error as a value that is too large.
  const Case cases[] = {
      {"half a unit past the largest single", [] { runtime::toSingle(static_cast<Working>(FLT_MAX) + 0x1p103L); }},
      {"1E39 as single", [] { runtime::toSingle(1e39L); }},
      {"-1E39 as single", [] { runtime::toSingle(-1e39L); }},
      {"half a unit past the largest double", [] { runtime::toDouble(static_cast<Working>(DBL_MAX) + 0x1p970L); }},
      {"1E309 as double", [] { runtime::toDouble(1e309L); }},
      {"infinity as double", [] { runtime::toDouble(-HUGE_VALL); }},
      {"NaN as single", [] { runtime::toSingle(std::nanl("")); }},
      {"a difference of singles beyond the single range", [] { runtime::singleDifference(FLT_MAX, -FLT_MAX); }},
      {"a double beyond the single range", [] { runtime::singleFromDouble(0x1p128); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(faultOf(c.body), 6);
  }
}

TEST_F(Numbers, RunningSumStoresLikeToDouble) {
  struct Case {
    const char* name;
    double start;
    Working increment;
    double expected;
  };
  // In the last case 2^970 would be exactly half a unit past DBL_MAX. Taking off 2^960, one step
  // of the working type at this size, keeps the sum below the tie, so it rounds back to DBL_MAX.
  const Case cases[] = {
      {"phase step", 358.5, 1.5f, 360.0},
      {"wrap step", 361.25, -360.0L, 1.25},
      // Rounded to 64 bits first, 1 + 2^-53 is a tie that goes to even: a
      // single rounding to double would give 1 + 2^-52.
      {"double rounding", 1.0, 0x1p-53L + 0x1p-65L, 1.0},
      {"just short of the overflow", DBL_MAX, 0x1p970L - 0x1p960L, DBL_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double target = c.start;
    runtime::addToDouble(target, c.increment);
    EXPECT_EQ(target, c.expected);
    EXPECT_EQ(target, runtime::toDouble(Working{c.start} + c.increment));
  }
}

TEST_F(Numbers, RunningSumBeyondTheDoubleRangeStopsAndKeepsTheOldValue) {
  struct Case {
    const char* name;
    double start;
    Working increment;
  };
  const Case cases[] = {
      {"half a unit past the largest double", DBL_MAX, 0x1p970L},
      {"below the most negative double", -DBL_MAX, -DBL_MAX},
      {"NaN", 1.0, std::nanl("")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double target = c.start;
    // target is captured by reference, so a store made before the fault would show in the
    // comparison after the run has stopped.
    EXPECT_EQ(faultOf([&] { runtime::addToDouble(target, c.increment); }), 6);
    EXPECT_EQ(target, c.start);
  }
}

TEST_F(Numbers, DivisionKeepsTheWorkingPrecision) {
  EXPECT_EQ(runtime::divide(7, 2), 3.5L);
  EXPECT_EQ(runtime::divide(1, 3), 1.0L / 3.0L);
  // Tells a quotient with the full significand from one computed in double and widened afterwards.
  EXPECT_NE(runtime::divide(1, 3), static_cast<Working>(1.0 / 3.0));
  EXPECT_EQ(runtime::divide(-1, 4), -0.25L);
}

TEST_F(Numbers, DivisionFaults) {
  struct Case {
    const char* name;
    Working dividend, divisor;
    std::uint16_t error;
  };
  // A zero divisor gives 11 whatever its sign, unless the dividend is zero too: 0/0 counts as
  // overflow, 6. The last quotient would be 1e8000, past the largest working value of about
  // 1e4932.
  const Case cases[] = {
      {"1/0", 1, 0, 11},
      {"-5/-0", -5, -0.0L, 11},
      {"0/0", 0, 0, 6},
      {"-0/0", -0.0L, 0, 6},
      {"a quotient beyond the working range", 1e4000L, 1e-4000L, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(faultOf([&] { runtime::divide(c.dividend, c.divisor); }), c.error);
  }
}

TEST_F(Numbers, SineIsAccurateInTheWorkingPrecision) {
  EXPECT_EQ(runtime::sine(0), 0);
  // A double sine would be off by about 1e-17 here.
  EXPECT_LE(std::fabs(runtime::sine(pi / 6) - 0.5L), 2 * ulpOf(0.5L));
  EXPECT_LE(std::fabs(runtime::sine(-pi / 6) + 0.5L), 2 * ulpOf(0.5L));
  EXPECT_LE(std::fabs(runtime::sine(pi / 2) - 1.0L), 2 * ulpOf(1.0L));
  // 0.7 stands in for the result here: both lie between 0.5 and 1, where the spacing is the same.
  EXPECT_LE(std::fabs(runtime::sine(pi / 4) - 0.707106781186547524400844362104849039L), 2 * ulpOf(0.7L));
  // Large arguments up to 2^31 give a value without a fault.
  Working large = runtime::sine(0x1p31L);
  // For these large arguments the test asks for a value within -1 to 1, not for accuracy.
  EXPECT_TRUE(large >= -1 && large <= 1);
  large = runtime::sine(-0x1p30L);
  EXPECT_TRUE(large >= -1 && large <= 1);
}

TEST_F(Numbers, SineRefusesMagnitudesAbove2To31) {
  // The limit itself is allowed, as the test above shows with 2^31, so the first refused value is
  // 2^31 + 1. Infinity also gives error 5 here, not an overflow.
  const Working arguments[] = {0x1p31L + 1, -(0x1p31L + 1), 1e10L, HUGE_VALL};
  for (Working argument : arguments) {
    SCOPED_TRACE(static_cast<double>(argument));
    EXPECT_EQ(faultOf([&] { runtime::sine(argument); }), 5);
    EXPECT_EQ(runtime::os::exitMessage().rfind("Illegal function call in module KOVRANT  at address ", 0), 0u);
  }
}

TEST_F(Numbers, Arctangent) {
  // The degree-to-radian factor of the sine table.
  runtime::Single factor = runtime::toSingle(runtime::divide(runtime::arctangent(1), 45));
  // Widening a single to double is exact, so this pins down the very single that pi / 180 rounds
  // to.
  EXPECT_EQ(static_cast<double>(factor), 0.01745329238474369);
  EXPECT_LE(std::fabs(4 * runtime::arctangent(1) - pi), 2 * ulpOf(pi));
  EXPECT_EQ(runtime::arctangent(0), 0);
  // Every finite argument is accepted.
  EXPECT_LE(std::fabs(runtime::arctangent(1e4000L) - pi / 2), ulpOf(pi));
  EXPECT_LE(std::fabs(runtime::arctangent(-1e4000L) + pi / 2), ulpOf(pi));
}

TEST_F(Numbers, LongProductKeepsTheLow32Bits) {
  struct Case {
    std::int32_t a, b, expected;
  };
  // Products wrap without a fault. 65537 * 65537 is 2^32 + 131073, which leaves 131073; 2147483647
  // * 2 is 2^32 - 2, which reads as -2 when signed.
  const Case cases[] = {
      {63, 65536, 4128768},   {65536, 256, 16777216}, {65536, 65536, 0},
      {-3, 7, -21},           {2147483647, 2, -2},    {-2147483647 - 1, -1, -2147483647 - 1},
      {65537, 65537, 131073},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + " * " + std::to_string(c.b));
    EXPECT_EQ(runtime::multiplyLong(c.a, c.b), c.expected);
  }
}

TEST_F(Numbers, ComparisonsSeeExactValues) {
  const runtime::Single singleConstant = 0.999f;
  const runtime::Double doubleValue = 0.999;
  EXPECT_EQ(static_cast<double>(singleConstant), 0.9990000128746033);
  // Both sides are widened, not narrowed: as singles the two would be equal and the comparison
  // false.
  EXPECT_TRUE(static_cast<Working>(doubleValue) < static_cast<Working>(singleConstant));
  EXPECT_TRUE(0.0L == -0.0L);
}

TEST_F(Numbers, ClockFormulaAndItsSingleSteps) {
  struct Case {
    runtime::TimeOfDay time;
    double expected;
  };
  // The results are singles, so hundredths snap to the nearest step. Above 65536 s the step is
  // 1/128 s, and .99 becomes 127/128 = .9921875; in the last case .01 becomes 3/256 = .01171875.
  const Case cases[] = {
      {{0, 0, 0, 0}, 0},
      {{12, 0, 0, 50}, 43200.5},
      {{23, 59, 59, 99}, 86399.9921875},
      // Between 32768 s and 65536 s singles are 1/256 s apart.
      {{9, 6, 8, 1}, 32768.01171875},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.time.hours) + ":" + std::to_string(c.time.minutes) + ":" +
                 std::to_string(c.time.seconds) + "." + std::to_string(c.time.hundredths));
    EXPECT_EQ(static_cast<double>(runtime::secondsFromTimeOfDay(c.time)), c.expected);
  }
}

TEST_F(Numbers, SecondsSinceMidnightReadsTheSystemClock) {
  // An hour has 360000 hundredths, so this is half a second past noon: 12 * 3600 + 0.5 = 43200.5.
  setClockHundredths(12L * 360000 + 50);
  EXPECT_EQ(runtime::secondsSinceMidnight(), 43200.5f);
  // Past midnight the reading starts again from 0: differences go negative.
  setClockHundredths(24L * 360000 - 1);
  runtime::Single before = runtime::secondsSinceMidnight();
  advanceClock(6);
  EXPECT_LT(runtime::secondsSinceMidnight() - before, 0);
}

// The real clock moves on (where the coarse clock is missing too): the
// speed control measures its cycles with it.
TEST(SystemClock, MovesOnBetweenTwoReadings) {
  auto hundredths = [](runtime::TimeOfDay t) {
    return ((t.hours * 60L + t.minutes) * 60 + t.seconds) * 100 + t.hundredths;
  };
  const long before = hundredths(runtime::os::systemTimeOfDay());
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  const long after = hundredths(runtime::os::systemTimeOfDay());
  if (after >= before) {
    // The sleep lasts at least 6 hundredths. Asking for 3 leaves room for a clock that advances in
    // coarse steps.
    EXPECT_GE(after - before, 3);
  } else {
    // Across midnight the reading starts again from 0.
    EXPECT_GE(before, 24L * 360000 - 100);
    EXPECT_LT(after, 100);
  }
}

}  // namespace
