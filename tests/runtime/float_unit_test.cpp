// The portable rounding and storing steps against the results the
// instructions give (on x86-64 the inline forms are the instructions).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "runtime/float_unit.h"
#include "runtime/numbers.h"

namespace {

namespace fu = runtime::float_unit;
constexpr std::int64_t indefinite = std::numeric_limits<std::int64_t>::min();

class FloatUnit : public ::testing::Test {
 protected:
  void SetUp() override { runtime::setFloatingPointEnvironment(); }
};

struct RoundCase {
  const char* name;
  long double value;
  std::int64_t expected;
};

TEST_F(FloatUnit, RoundsWorkingValuesToNearestEvenOrIndefinite) {
  const long double inf = std::numeric_limits<long double>::infinity();
  const RoundCase cases[] = {
      {"half", 0.5L, 0},
      {"one and a half", 1.5L, 2},
      {"two and a half", 2.5L, 2},
      {"minus half", -0.5L, 0},
      {"minus one and a half", -1.5L, -2},
      {"minus two and a half", -2.5L, -2},
      {"just below a half", std::nextafter(0.5L, 0.0L), 0},
      {"just above a half", std::nextafter(0.5L, 1.0L), 1},
      {"int16 edge tie", 32767.5L, 32768},
      {"negative int16 edge tie", -32768.5L, -32768},
      {"minus zero", -0.0L, 0},
      {"smallest subnormal", std::numeric_limits<long double>::denorm_min(), 0},
      {"largest int64", 0x1p63L - 1, std::numeric_limits<std::int64_t>::max()},
      {"tie up to 2^63", 0x1p63L - 0.5L, indefinite},
      {"2^63", 0x1p63L, indefinite},
      {"-2^63", -0x1p63L, std::numeric_limits<std::int64_t>::min()},  // in range, the same bits as indefinite
      {"-2^63 - 1", -0x1p63L - 1, indefinite},
      {"huge", 1e30L, indefinite},
      {"infinity", inf, indefinite},
      {"minus infinity", -inf, indefinite},
      {"NaN", std::numeric_limits<long double>::quiet_NaN(), indefinite},
  };
  for (const RoundCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fu::portable::roundToInt64(c.value), c.expected);
    EXPECT_EQ(fu::roundToInt64(c.value), c.expected);
  }
}

TEST_F(FloatUnit, RoundsDoublesToNearestEvenOrIndefinite) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* name;
    double value;
    std::int64_t expected;
  } cases[] = {
      {"half", 0.5, 0},
      {"two and a half", 2.5, 2},
      {"minus two and a half", -2.5, -2},
      {"three and a half", 3.5, 4},
      {"just below a half", std::nextafter(0.5, 0.0), 0},
      {"int32 edge tie", 2147483647.5, 2147483648LL},
      {"tie just below 2^51", 0x1p51 - 0.5, 2251799813685248LL},
      {"2^51", 0x1p51, 2251799813685248LL},
      {"tie just above -2^51", -0x1p51 + 0.5, -2251799813685248LL},
      {"odd just above 2^52", 0x1p52 + 1, 4503599627370497LL},
      {"minus zero", -0.0, 0},
      {"largest double below 2^63", std::nextafter(0x1p63, 0.0), 9223372036854774784LL},
      {"2^63", 0x1p63, indefinite},
      {"-2^63", -0x1p63, indefinite},
      {"infinity", inf, indefinite},
      {"minus infinity", -inf, indefinite},
      {"NaN", std::numeric_limits<double>::quiet_NaN(), indefinite},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fu::portable::roundToInt64(c.value), c.expected);
    EXPECT_EQ(fu::roundToInt64(c.value), c.expected);
  }
}

// Values of every magnitude, halves and their neighbours among them: the
// portable rounding against the instruction (on x86-64; elsewhere it is the
// portable one, and the table above holds it).
TEST_F(FloatUnit, RoundsDoublesAsTheInstructionDoesAtEveryMagnitude) {
  std::mt19937_64 random(20261225);
  std::uniform_int_distribution<int> exponent(-4, 66);
  std::uniform_real_distribution<double> fraction(1.0, 2.0);
  for (int i = 0; i < 200000; ++i) {
    double value = std::ldexp(fraction(random), exponent(random));
    if (i % 3 == 0) value = std::floor(value) + 0.5;
    if (i % 5 == 0) value = std::nextafter(value, i % 2 ? 0.0 : 1e300);
    if (i % 2) value = -value;
    ASSERT_EQ(fu::portable::roundToInt64(value), fu::roundToInt64(value)) << std::hexfloat << value;
  }
}

TEST_F(FloatUnit, StoresWorkingValuesRoundedOnceToDouble) {
  const double largest = std::numeric_limits<double>::max();
  const double tiniest = std::numeric_limits<double>::denorm_min();
  const struct {
    const char* name;
    long double value;
    double expected;
  } cases[] = {
      {"tie to even below", 1.0L + 0x1p-53L, 1.0},
      {"tie to even above", 1.0L + 0x1p-52L + 0x1p-53L, 1.0 + 0x1p-51},
      {"just past a tie", 1.0L + 0x1p-53L + 0x1p-63L, 1.0 + 0x1p-52},
      {"negative tie", -(1.0L + 0x1p-53L), -1.0},
      {"below the overflow tie", static_cast<long double>(largest) + 0x1p969L, largest},
      {"subnormal tie to zero", 0x1p-1075L, 0.0},
      {"subnormal tie to even", 0x1p-1074L + 0x1p-1075L, 2 * tiniest},
      {"overflow", static_cast<long double>(largest) * 2, std::numeric_limits<double>::infinity()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    double portable = -7, fast = -7;
    fu::portable::storeDouble(portable, c.value);
    fu::storeDouble(fast, c.value);
    EXPECT_EQ(portable, c.expected);
    EXPECT_EQ(fast, c.expected);
  }
  double portable = 0, fast = 0;
  fu::portable::storeDouble(portable, -0.0L);
  fu::storeDouble(fast, -0.0L);
  EXPECT_TRUE(std::signbit(portable));
  EXPECT_TRUE(std::signbit(fast));
  fu::portable::storeDouble(portable, std::numeric_limits<long double>::quiet_NaN());
  fu::storeDouble(fast, std::numeric_limits<long double>::quiet_NaN());
  EXPECT_TRUE(std::isnan(portable));
  EXPECT_TRUE(std::isnan(fast));
}

}  // namespace
