// The whole-degree sine table, bit for bit.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "figure/figure.h"

namespace {

// Builds the sine table afresh for each test and compares its entries as raw 32-bit patterns. A
// float comparison would not do, since it takes 0 and -0 as equal, and the sign of the mirrored
// zeros is part of what is checked.
std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

class SineTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    figure::figureState() = figure::FigureState{};
    figure::buildSineTable();
  }
  const std::array<float, 361>& table() { return figure::figureState().sineTable; }
};

TEST_F(SineTableTest, FactorIsTheSingleNearestToPiOver180) {
  // The factor is checked on its own because its rounding to single carries over into the table
  // entries.
  EXPECT_EQ(bits(figure::figureState().degreesToRadians), 0x3C8EFA35u);  // 0.01745329238474369
}

TEST_F(SineTableTest, EntriesBitForBit) {
  struct Case {
    int degree;
    std::uint32_t bits;
  };
  const Case cases[] = {
      // clang-format off
      {0, 0x00000000},   {180, 0x80000000}, {360, 0x80000000},  // the mirrored zeros are negative
      {90, 0x3F800000},  {270, 0xBF800000},                     // exactly 1 and -1
      {30, 0x3F000000},  {150, 0x3F000000}, {210, 0xBF000000}, {330, 0xBF000000},
      {45, 0x3F3504F3},  {135, 0x3F3504F3}, {225, 0xBF3504F3}, {315, 0xBF3504F3},
      {1, 0x3C8EF859},   {60, 0x3F5DB3D7},  {89, 0x3F7FF605},
      // One bit below the table of the exact pi/180: the factor is rounded first.
      {14, 0x3E77BA5F},  {19, 0x3EA6B0DE}, {38, 0x3F1D9BFD}, {44, 0x3F31D521}, {65, 0x3F6803C9},
      // clang-format on
  };
  for (const Case& c : cases) EXPECT_EQ(bits(table()[c.degree]), c.bits) << "degree " << c.degree;
  // These compare as floats: the negative zeros, 0x80000000 in the table above, still equal 0.
  EXPECT_EQ(table()[180], 0.0f);
  EXPECT_EQ(table()[360], 0.0f);
}

TEST_F(SineTableTest, QuadrantsMirrorTheFirstExactly) {
  // Starts at 1 because degree 0 breaks the mirror rule: entry 0 is +0 while entry 180 is -0.
  for (int d = 1; d <= 90; ++d) {
    EXPECT_EQ(bits(table()[180 - d]), bits(table()[d])) << d;
    // Negation flips just the sign bit: 0x3F000000 at 30 degrees becomes 0xBF000000 at 210.
    EXPECT_EQ(bits(table()[180 + d]), bits(-table()[d])) << d;
    EXPECT_EQ(bits(table()[360 - d]), bits(-table()[d])) << d;
  }
}

}  // namespace
