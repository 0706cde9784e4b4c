#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "console/console.h"

namespace {

struct SingleCase {
  float value;
  const char* text;
};

// Values are built as floats so each row shows the single that is printed.
const SingleCase singleCases[] = {
    {1.5f, " 1.5 "},
    {90.0f, " 90 "},
    {0.1f, " .1 "},  // stored as 0.100000001490116...
    {1.0f / 3.0f, " .3333333 "},
    {2.0f / 3.0f, " .6666667 "},  // stored as 0.666666686534881...
    {9999999.0f, " 9999999 "},
    {0.05f, " .05 "},
    {0.0f, " 0 "},
    {-0.0f, " 0 "},
    {-2.5f, "-2.5 "},
    {1000000.0f, " 1000000 "},
    {10000000.0f, " 1E+07 "},
    {12345678.0f, " 1.234568E+07 "},
    {12345670.0f, " 1.234567E+07 "},
    {-12345678.0f, "-1.234568E+07 "},  // the longest text: 14 characters
    {0.1234567f, " .1234567 "},
    {0.0000001f, " .0000001 "},
    {0.00000012f, " 1.2E-07 "},
    {0.00000001f, " 1E-08 "},
    {0.00000015f, " 1.5E-07 "},
    {0.01234567f, " 1.234567E-02 "},
    {3.4e38f, " 3.4E+38 "},
    {std::numeric_limits<float>::max(), " 3.402823E+38 "},
    {std::numeric_limits<float>::denorm_min(), " 1.401298E-45 "},
    // Exact halves go up, not to even.
    {1234568.5f, " 1234569 "},
    {12345685.0f, " 1.234569E+07 "},
    // The carry runs through the nines; trailing zeros then go.
    {6689.99951171875f, " 6690 "},
    {15199.998046875f, " 15200 "},
    {2.59f, " 2.59 "},  // stored as 2.58999991416931...
    // Only the eighth digit of the exact value counts: ...4995 stays down.
    {8.31792449951171875f, " 8.317924 "},
    {std::numeric_limits<float>::infinity(), " INF "},
    {-std::numeric_limits<float>::infinity(), "-INF "},
};

TEST(FormatSingleText, MatchesTheNumberFormat) {
  for (const auto& c : singleCases)
    EXPECT_EQ(console::formatSingleText(c.value), c.text) << "value " << static_cast<double>(c.value);
}

TEST(FormatSingleText, NotANumberGivesAText) {
  std::string text = console::formatSingleText(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(text, " NAN ");
}

TEST(FormatIntegerText, SignPositionDigitsAndBlank) {
  const struct {
    std::int16_t value;
    const char* text;
  } cases[] = {
      {5, " 5 "}, {0, " 0 "}, {-1, "-1 "}, {12, " 12 "}, {-32768, "-32768 "}, {32767, " 32767 "},
  };
  for (const auto& c : cases) EXPECT_EQ(console::formatIntegerText(c.value), c.text) << "value " << c.value;
}

}  // namespace
