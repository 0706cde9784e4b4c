// Where long double is wider than the floating unit's 64-bit significand
// (IEEE quad in WebAssembly), the kept and stored results are still the
// floating unit's: values it rounds twice, and the margins that make the
// sine table's singles independent of the last bits of the library sine.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <vector>

#include "runtime/float_unit.h"
#include "runtime/numbers.h"

namespace {

using runtime::Working;

class WorkingPrecision : public ::testing::Test {
 protected:
  void SetUp() override { runtime::setFloatingPointEnvironment(); }
};

TEST_F(WorkingPrecision, ResultsRoundedFirstToSixtyFourBits) {
  // Each exact value lies just beyond a tie of the stored type; rounded to
  // 64 bits first it is the tie, which goes to even.
  const struct {
    const char* name;
    std::function<double()> result;
    double expected;
  } cases[] = {
      {"double store", [] { return runtime::toDouble(Working{1.0} + Working{0x1p-53f + 0x1p-65f}); }, 1.0},
      {"single store", [] { return double{runtime::toSingle(Working{1.0f} + 0x1p-24L + 0x1p-70L)}; }, 1.0},
      {"running sum",
       [] {
         double target = 1.0;
         runtime::addToDouble(target, 0x1p-53L + 0x1p-65L);
         return target;
       },
       1.0},
      {"register sum", [] { return runtime::sumToDouble(1.0, 0x1p-53 + 0x1p-65); }, 1.0},
      {"rounding to long", [] { return double(runtime::roundToLong(Working{0.5} + 0x1p-70L)); }, 0.0},
      {"floor", [] { return double(runtime::floorValue(Working{1} - 0x1p-70L)); }, 1.0},
      {"kept value", [] { return double(runtime::keepWorking(Working{1} - 0x1p-70L) == 1); }, 1.0},
      {"divisor formed just before",
       [] { return runtime::toDouble(runtime::divide(3, Working{1} + 0x1p-64L + 0x1p-70L)); }, 3.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.result(), c.expected);
  }
}

TEST_F(WorkingPrecision, ExactValuesAreKept) {
  const Working values[] = {1, -0.5L, 1 + 0x1p-63L, 0x1p-16000L, -0x1.fffffffffffffffep16383L};
  for (Working v : values) EXPECT_EQ(runtime::float_unit::roundTo64Bits(v), v);
  EXPECT_TRUE(std::isnan(runtime::float_unit::roundTo64Bits(std::nanl(""))));
  EXPECT_TRUE(std::signbit(runtime::float_unit::roundTo64Bits(-0.0L)));
}

// Distance of a working value from the nearest midpoint between singles,
// relative to the value: a library result this close in relative error
// rounds to the same single.
long double marginToSingleTie(Working value) {
  const float stored = static_cast<float>(value);
  long double nearest = HUGE_VALL;
  for (float neighbour : {std::nextafter(stored, -HUGE_VALF), std::nextafter(stored, HUGE_VALF)}) {
    const long double tie = (static_cast<long double>(stored) + neighbour) / 2;
    nearest = std::fmin(nearest, std::fabs(value - tie));
  }
  return nearest / std::fabs(value);
}

TEST_F(WorkingPrecision, SineTableSinglesDoNotDependOnTheLastBits) {
  // As the table forms them: the factor, then the sine of each whole degree.
  const Working quarter = runtime::arctangent(1);
  EXPECT_GT(marginToSingleTie(quarter / 45), 0x1p-40L);
  const runtime::Single factor = runtime::toSingle(quarter / Working{45.0f});
  for (int d = 1; d <= 90; ++d) {
    const Working s = runtime::sine(runtime::toFloating(static_cast<std::int16_t>(d)) * Working{factor});
    // Exactly representable results (30 and 90 degrees) are exact in any
    // library that is correctly rounded there.
    if (static_cast<float>(s) == s) continue;
    EXPECT_GT(marginToSingleTie(s), 0x1p-40L) << "degree " << d;
  }
}

// The floating unit's double sum, as long double forms it: the bits of
// the stored double, or nothing where storing it overflows.
std::optional<std::uint64_t> unitSum(double a, double b) {
  constexpr Working beyondDouble = Working{DBL_MAX} + 0x1p970L;
  const Working sum = runtime::float_unit::roundTo64Bits(Working{a} + b);
  if (!(std::fabs(sum) < beyondDouble)) return std::nullopt;
  return std::bit_cast<std::uint64_t>(static_cast<double>(sum));
}

std::optional<std::uint64_t> emulatedSum(double a, double b) {
  const double sum = runtime::float_unit::portable::sumRoundedTwice(a, b);
  if (!std::isfinite(sum)) return std::nullopt;
  return std::bit_cast<std::uint64_t>(sum);
}

TEST_F(WorkingPrecision, DoubleSumsInDoublesAloneAreTheFloatingUnits) {
  constexpr double odd = 1 + 0x1p-52;  // its midpoint above is odd + 2^-53
  const struct {
    const char* name;
    double a, b;
  } cases[] = {
      {"exact", 358.5, 1.5},
      {"exact wrap", 361.25, -360.0},
      {"rounded once, no tie near", 0.1, 0.2},
      {"plain tie to even", 1, 0x1p-53},
      {"just past a tie, which the 64 bits make one", 1, 0x1p-53 + 0x1p-65},
      {"odd, 1/2 of a 64-bit unit short of the midpoint", odd, 0x1p-53 - 0x1p-65},
      {"odd, exactly half a 64-bit unit short", odd, 0x1p-53 - 0x1p-64},
      {"odd, just over half a 64-bit unit short", odd, 0x1p-53 - 0x1p-64 - 0x1p-100},
      {"odd and negative", -odd, -(0x1p-53 - 0x1p-65)},
      {"odd, toward zero", 1 + 0x3p-52, -(0x1p-53 - 0x1p-66)},
      {"even, toward its odd neighbour", 1 + 0x1p-51, 0x1p-53 - 0x1p-66},
      {"below a power of two, the finer grid", 1, -(0x1p-54 + 0x1p-66)},
      {"below a power of two, just too far", 1, -(0x1p-54 + 0x1p-64 + 0x1p-90)},
      {"up to a power of two", 2 - 0x1p-52, 0x1p-53 - 0x1p-66},
      {"far below the last bit", odd, 0x1p-200},
      {"far below, negative", 1, -0x1p-200},
      {"cancelling", 0.3, -0.3},
      {"negative zeros", -0.0, -0.0},
      {"subnormals", 0x1p-1074, 0x1p-1074},
      {"the smallest normal less a subnormal", DBL_MIN, -0x1p-1074},
      {"large, far apart", 0x1p1000, 0x1p940 + 0x1p900},
      {"the largest double, short of the overflow", DBL_MAX, 0x1p970 - 0x1p960},
      {"the largest double, at the 64-bit tie", DBL_MAX, 0x1p970 - 0x1p959},
      {"the largest double, within half a 64-bit unit", DBL_MAX, 0x1p970 - 0x1p958},
      {"half a unit past the largest double", DBL_MAX, 0x1p970},
      {"below the most negative double", -DBL_MAX, -DBL_MAX},
      {"infinite", HUGE_VAL, 1},
      {"NaN", std::nan(""), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(emulatedSum(c.a, c.b), unitSum(c.a, c.b));
  }
  // The two cases the 64 bits change, so that the table cannot pass with a
  // single rounding on both sides.
  EXPECT_EQ(runtime::float_unit::portable::sumRoundedTwice(odd, 0x1p-53 - 0x1p-65), 1 + 0x1p-51);
  EXPECT_EQ(runtime::float_unit::portable::sumRoundedTwice(1, -(0x1p-54 + 0x1p-66)), 1.0);
}

// Seeded pairs around the places where the two roundings can disagree: the
// midpoints of doubles, to within a few 64-bit units, from both sides.
TEST_F(WorkingPrecision, DoubleSumsNearMidpointsAreTheFloatingUnits) {
  std::mt19937_64 random(20261224);
  auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  int mismatches = 0, changedByTheSixtyFourBits = 0;
  for (int i = 0; i < 300000; ++i) {
    // A with a random significand, some of them all ones or a power of two.
    std::uint64_t significand = random() & ((std::uint64_t{1} << 52) - 1);
    if (uniform(0, 9) == 0) significand = uniform(0, 1) ? 0 : (std::uint64_t{1} << 52) - 1;
    const int exponent = uniform(0, 19) == 0 ? uniform(-1020, 1020) : uniform(-40, 40);
    const double a = std::ldexp(1 + std::ldexp(static_cast<double>(significand), -52), exponent) *
                     (uniform(0, 1) ? -1 : 1);
    const double unit = std::ldexp(1.0, std::ilogb(a) - 52);
    // B: half a unit of a, less a few 64-bit units (1/4096 of a unit), and
    // a little more or less; or any double some way below a.
    double b;
    if (uniform(0, 3) != 0) {
      const double nearMidpoint = unit * (0.5 - uniform(-2, 3) / 4096.0);
      const double nudge = uniform(0, 2) == 0 ? 0 : std::ldexp(unit, -uniform(13, 40)) * (uniform(0, 1) ? -1 : 1);
      b = (nearMidpoint + nudge) * (uniform(0, 1) ? -1 : 1);
      // Below a power of two the grid is finer: its midpoint is a quarter unit.
      if (significand == 0 && uniform(0, 1)) b = -std::copysign(nearMidpoint / 2 + nudge, a);
    } else {
      b = std::ldexp(static_cast<double>(random() >> 11), std::ilogb(a) - 53 - uniform(0, 80)) *
          (uniform(0, 1) ? -1 : 1);
    }
    const auto expected = unitSum(a, b);
    if (emulatedSum(a, b) != expected && ++mismatches <= 10)
      ADD_FAILURE() << std::hexfloat << a << " + " << b;
    if (expected && *expected != std::bit_cast<std::uint64_t>(a + b)) ++changedByTheSixtyFourBits;
  }
  EXPECT_EQ(mismatches, 0);
  // The pairs do reach the cases where the first rounding matters.
  EXPECT_GT(changedByTheSixtyFourBits, 1000);
}

// The clock and the difference of two readings, formed in doubles, are the
// working results: every reading of a day, and differences of singles
// from clock readings to exponents far apart (the overflow is with the
// other stores' faults).
TEST_F(WorkingPrecision, ClockReadingsOfAWholeDayAreTheWorkingOnes) {
  int mismatches = 0;
  for (std::int32_t n = 0; n < 24 * 360000; ++n) {
    const runtime::TimeOfDay time{n / 360000, n / 6000 % 60, n / 100 % 60, n % 100};
    const float expected = runtime::toSingle(static_cast<Working>(n) / 100);
    if (runtime::secondsFromTimeOfDay(time) != expected && ++mismatches <= 10)
      ADD_FAILURE() << "hundredths " << n;
  }
  EXPECT_EQ(mismatches, 0);
}

TEST_F(WorkingPrecision, DifferencesOfSinglesInDoublesAreTheWorkingOnes) {
  int mismatches = 0;
  auto check = [&](float a, float b) {
    const float expected = static_cast<float>(runtime::float_unit::roundTo64Bits(Working{a} - Working{b}));
    // Within the single range; an overflow stops the run, tested elsewhere.
    if (!std::isfinite(expected)) return;
    const float difference = runtime::singleDifference(a, b);
    if (std::bit_cast<std::uint32_t>(difference) != std::bit_cast<std::uint32_t>(expected) && ++mismatches <= 10)
      ADD_FAILURE() << std::hexfloat << a << " - " << b << " gives " << difference << ", not " << expected;
  };
  const float cases[][2] = {
      {43200.5f, 43200.0f},
      {0.0f, 86399.9921875f},  // across midnight
      {1.0f, 0x1p-30f},        // below the power of two, the finer grid
      {1.0f, 0x1p-25f + 0x1p-40f},
      {1.0f + 0x1p-23f, -0x1p-24f - 0x1p-45f},
      {FLT_MAX, 0x1p103f},
      {-FLT_MAX, 0x1p80f},
      {0x1p-149f, -0x1p-149f},
      {-0.0f, 0.0f},
  };
  for (const auto& c : cases) check(c[0], c[1]);
  std::mt19937 random(86400);
  for (int i = 0; i < 200000; ++i) {
    // Clock readings a few ticks apart, and singles of any two exponents.
    const float reading = std::uniform_int_distribution<int>(0, 86400 * 256)(random) / 256.0f;
    check(reading, reading - std::uniform_int_distribution<int>(-3, 40)(random) * 0.0546875f);
    const auto anySingle = [&] {
      const float v = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
      return std::isfinite(v) ? v : 1.0f;
    };
    check(anySingle(), anySingle());
    const float a = anySingle();
    check(a, a * std::ldexp(1.0f, -std::uniform_int_distribution<int>(20, 40)(random)) *
                 (1 + std::uniform_int_distribution<int>(0, 255)(random) / 256.0f));
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
