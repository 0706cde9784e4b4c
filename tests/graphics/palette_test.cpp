#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "graphics/palette.h"
#include "graphics_fixture.h"

namespace graphics_test {
namespace {

using graphics::Rgb6;

TEST(DefaultPalette, EntriesFromEachPart) {
  struct Case {
    int entry;
    Rgb6 colour;
  };
  const Case cases[] = {
      {0, {0, 0, 0}},     {1, {0, 0, 42}},    {6, {42, 21, 0}},    {7, {42, 42, 42}},  {8, {21, 21, 21}},
      {14, {63, 63, 21}}, {15, {63, 63, 63}}, {16, {0, 0, 0}},     {23, {24, 24, 24}}, {31, {63, 63, 63}},
      {32, {0, 0, 63}},   {37, {63, 0, 47}},  {44, {63, 63, 0}},   {50, {0, 63, 31}},  {55, {0, 16, 63}},
      {56, {31, 31, 63}}, {104, {0, 0, 28}},  {149, {14, 24, 28}}, {176, {0, 0, 16}},  {247, {11, 12, 16}},
      {248, {0, 0, 0}},   {255, {0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(graphics::defaultPalette()[c.entry], c.colour) << c.entry;
}

class PaletteEntries : public GraphicsFixture {
 protected:
  void SetUp() override {
    GraphicsFixture::SetUp();
    graphics::setScreenMode(graphics::ScreenMode::Graphics256);
  }
};

TEST_F(PaletteEntries, AcceptedColours) {
  struct Case {
    int attribute;
    graphics::PackedColor colour;
    int reg;
    Rgb6 expected;
  };
  const Case cases[] = {
      {15, 24 + 256 * 48 + 65536 * 24, 15, {24, 48, 24}},
      {20, 63 + 256 * 63 + 65536 * 63, 20, {63, 63, 63}},
      {21, 65536 * 63, 21, {0, 0, 63}},
      {256 + 5, 7, 5, {7, 0, 0}},  // the attribute's high byte is ignored
      {-1, 256 * 9, 255, {0, 9, 0}},
      {33, -1, 33, graphics::defaultPalette()[33]},  // -1: unchanged
  };
  for (const Case& c : cases) {
    graphics::setPaletteEntry(static_cast<std::int16_t>(c.attribute), c.colour);
    EXPECT_EQ(graphics::display().paletteRegister(c.reg), c.expected) << c.attribute;
  }
}

struct IllegalColour {
  const char* name;
  graphics::PackedColor colour;
};
void PrintTo(const IllegalColour& c, std::ostream* os) { *os << c.name; }

class IllegalColours : public PaletteEntries, public ::testing::WithParamInterface<IllegalColour> {};

TEST_P(IllegalColours, ChannelsAboveSixBitsAreIllegal) {
  const graphics::PackedColor colour = GetParam().colour;
  ErrorStop stop = runToErrorStop([colour] { graphics::setPaletteEntry(40, colour); });
  expectReport(stop, "Illegal function call");
}

INSTANTIATE_TEST_SUITE_P(PaletteEntries, IllegalColours,
                         ::testing::Values(IllegalColour{"Red64", 64}, IllegalColour{"Blue64", 65536 * 64},
                                           IllegalColour{"MinusTwo", -2}, IllegalColour{"RedBit7", 1 << 7},
                                           IllegalColour{"GreenBit6", 1 << 14}, IllegalColour{"GreenBit7", 1 << 15},
                                           IllegalColour{"HighByte", 1 << 30},
                                           IllegalColour{"HighByteOne", 0x01000000}),
                         [](const auto& test) { return std::string(test.param.name); });

// Before any screen operation: still in text mode, nothing done yet.
class PaletteBeforeTheScreen : public GraphicsFixture {};

TEST_F(PaletteBeforeTheScreen, FirstScreenOperationPreparesTheScreen) {
  graphics::setPaletteEntry(3, 1);
  EXPECT_TRUE(graphics::screenUsed());
  EXPECT_TRUE(graphics::display().cursorShape().hidden());
}

}  // namespace
}  // namespace graphics_test
