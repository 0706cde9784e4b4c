/*
 * Checks the glyph bitmaps by character code, and the conversions from those codes to Unicode and
 * back and from Unicode to UTF-8. The glyph tests pin no exact shapes beyond blank and solid
 * cells; for the rest they ask that glyphs have some ink and differ from each other. The charset
 * tests fix chosen codes by hand, run the table in both directions, and hold its upper half
 * against iconv. The tests share no state, so their order is free.
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "graphics/font.h"
#include "graphics/pc_charset.h"

namespace {

using graphics::glyph8x16;
using graphics::glyph8x8;

// A template because the two glyph heights may be different types; it needs begin() and end() over
// byte rows.
template <typename Glyph>
bool blank(const Glyph& glyph) {
  return std::all_of(glyph.begin(), glyph.end(), [](std::uint8_t line) { return line == 0; });
}

TEST(Font, LettersAreDrawnAndDifferent) {
  for (std::uint8_t code : {'A', 'B', 'g', '0', '?'}) {
    // The cast makes a failure print the number; a uint8_t would be streamed as a character.
    EXPECT_FALSE(blank(glyph8x8(code))) << int(code);
    EXPECT_FALSE(blank(glyph8x16(code))) << int(code);
  }
  EXPECT_NE(glyph8x8('A'), glyph8x8('B'));
  EXPECT_NE(glyph8x16('A'), glyph8x16('B'));
}

TEST(Font, BlanksAndFullBlock) {
  for (std::uint8_t code : {0, 32, 255}) {
    EXPECT_TRUE(blank(glyph8x8(code))) << int(code);
    EXPECT_TRUE(blank(glyph8x16(code))) << int(code);
  }
  // All eight bits of every row are set, so neighbouring full blocks join without a gap.
  for (std::uint8_t line : glyph8x8(219)) EXPECT_EQ(line, 0xFF);
  for (std::uint8_t line : glyph8x16(219)) EXPECT_EQ(line, 0xFF);
}

// Console fonts fold characters they lack onto look-alikes; these pairs
// must keep their own pictures.
TEST(Font, LookAlikesStayApart) {
  struct Pair {
    std::uint8_t a, b;
    const char* what;
  };
  const Pair pairs[] = {
      // clang-format off
      {188, 217, "double and single corner"}, {186, 179, "double and single vertical"},
      {205, 196, "double and single horizontal"}, {30, 24, "triangle and arrow up"},
      {16, 26, "triangle and arrow right"},   {226, 195, "Gamma and box tee"},
      {224, 225, "alpha and sharp s"},        {228, 211, "Sigma and box corner"},
      // clang-format on
  };
  for (const Pair& pair : pairs) {
    EXPECT_NE(glyph8x8(pair.a), glyph8x8(pair.b)) << "8x8 " << pair.what;
    EXPECT_NE(glyph8x16(pair.a), glyph8x16(pair.b)) << "8x16 " << pair.what;
  }
}

TEST(PcCharset, KnownCodes) {
  struct Case {
    std::uint8_t code;
    char32_t codePoint;
  };
  // Codes 0 and 32 both give a space, which is why the round trip below starts at 1.
  const Case cases[] = {
      {0, U' '},        {1, U'\u263A'},   {7, U'\u2022'},   {10, U'\u25D9'},  {20, U'\u00B6'},
      {21, U'\u00A7'},  {31, U'\u25BC'},  {32, U' '},       {'A', U'A'},      {'~', U'~'},
      {127, U'\u2302'}, {128, U'\u00C7'}, {176, U'\u2591'}, {201, U'\u2554'}, {219, U'\u2588'},
      {224, U'\u03B1'}, {227, U'\u03C0'}, {251, U'\u221A'}, {255, U'\u00A0'},
  };
  for (const Case& c : cases) EXPECT_EQ(graphics::pcToUnicode(c.code), c.codePoint) << int(c.code);
}

TEST(PcCharset, EveryCodeButZeroComesBack) {
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int code = 1; code < 256; ++code)
    EXPECT_EQ(graphics::unicodeToPc(graphics::pcToUnicode(static_cast<std::uint8_t>(code))), code) << code;
}

TEST(PcCharset, CharactersOutsideTheSet) {
  EXPECT_EQ(graphics::unicodeToPc(U' '), 32);  // not the blank of code 0
  for (char32_t codePoint : {U'\u20AC', U'\n', U'\u0000', U'\u00C0', U'\uFFFD'})
    EXPECT_EQ(graphics::unicodeToPc(codePoint), -1) << static_cast<unsigned>(codePoint);
}

// The first and the last code point of each length.
TEST(PcCharset, Utf8OfEachLength) {
  struct Case {
    char32_t codePoint;
    const char* bytes;
  };
  // clang-format off
  const Case cases[] = {
      {U'\u0001', "\x01"},         {U'\u007F', "\x7F"},
      {U'\u0080', "\xC2\x80"},     {U'\u07FF', "\xDF\xBF"},
      {U'\u0800', "\xE0\xA0\x80"}, {U'\uFFFF', "\xEF\xBF\xBF"},
      {U'\U00010000', "\xF0\x90\x80\x80"}, {U'\U0010FFFF', "\xF4\x8F\xBF\xBF"},
  };
  // clang-format on
  for (const Case& c : cases) {
    // The leading x shows that the bytes are appended and the existing text is kept.
    std::string out = "x";
    graphics::appendUtf8(out, c.codePoint);
    EXPECT_EQ(out, std::string("x") + c.bytes) << static_cast<unsigned>(c.codePoint);
  }
}

// The upper half is a table of our own; the C library's converter knows the
// code page too, and must agree with it on every code.
TEST(PcCharset, UpperHalfAgreesWithTheCLibrarysCodePage) {
  // Naming the byte order keeps a byte order mark out of the output, so one character fills
  // exactly four bytes.
  iconv_t converter = iconv_open("UTF-32LE", "CP437");
  if (converter == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "this C library has no CP437";
  for (int code = 128; code < 256; ++code) {
    char in[1] = {static_cast<char>(code)};
    unsigned char out[4] = {};
    char* inPointer = in;
    char* outPointer = reinterpret_cast<char*>(out);
    // iconv moves the pointers and lowers the counts, so they are set afresh for each code.
    std::size_t inLeft = 1, outLeft = sizeof out;
    ASSERT_NE(iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft), static_cast<std::size_t>(-1)) << code;
    ASSERT_EQ(outLeft, 0u) << code;
    // Lowest byte first: code 128 gives C7 00 00 00, which is U+00C7. The top byte is widened to
    // unsigned before its shift, as 24 places could reach the sign bit of an int.
    const auto expected =
        static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | static_cast<std::uint32_t>(out[3]) << 24);
    EXPECT_EQ(graphics::pcToUnicode(static_cast<std::uint8_t>(code)), expected) << code;
  }
  iconv_close(converter);
}

}  // namespace
