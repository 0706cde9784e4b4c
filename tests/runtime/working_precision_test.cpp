// Where long double is wider than the floating unit's 64-bit significand
// (IEEE quad in WebAssembly), the kept and stored results are still the
// floating unit's: values it rounds twice, and the margins that make the
// sine table's singles independent of the last bits of the library sine.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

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
      {"rounding to integer", [] { return double(runtime::roundToInteger(Working{-2.5} - 0x1p-70L)); }, -2.0},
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

}  // namespace
