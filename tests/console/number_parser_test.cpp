/*
 * Feeds tables of texts to parseNumberText and checks the value, the error, the character that
 * stopped the reading and the position reached. Each call gets a text, a start position and the
 * kind of number wanted; integer kinds deliver their result in `integer`, floating kinds in
 * `real`. Separate tables cover texts read to the end, conversion errors and texts with something
 * behind the number. The last tests show how a caller goes on from one item to the next and how
 * bytes above ASCII are reported.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "console/line_input.h"
#include "console/number_parser.h"

namespace {

using console::NumberKind;
using console::ParseError;
using console::parseNumberText;

// Used only in failure traces. With no default label, compilers that check switches over enums can
// report a kind that was added but not handled here.
const char* kindName(NumberKind kind) {
  switch (kind) {
    case NumberKind::Int16: return "Int16";
    case NumberKind::Int32: return "Int32";
    case NumberKind::Single: return "Single";
    case NumberKind::Double: return "Double";
  }
  // Reached only by a value outside the four kinds.
  return "?";
}

struct ValueCase {
  const char* text;
  // The kind asked for, which the result must keep whatever suffix the text has: "12%" read as
  // Single stays a Single.
  NumberKind kind;
  // A double holds each 32-bit integer and each Single exactly, so one field serves all four kinds
  // and can be compared for equality.
  double value;
};

// Texts that read completely, as the kind they are read for.
const ValueCase valueCases[] = {
    {"", NumberKind::Single, 0},
    {"   ", NumberKind::Int16, 0},
    {" 12 ", NumberKind::Single, 12},
    {"1 2", NumberKind::Single, 12},
    {"1 2.5", NumberKind::Single, 12.5},
    {"- 3", NumberKind::Int16, -3},
    {"+7", NumberKind::Int16, 7},
    {".5", NumberKind::Single, 0.5},
    {"5.", NumberKind::Single, 5},
    {"1E3", NumberKind::Single, 1000},
    {"1d3", NumberKind::Single, 1000},
    {"2.5e-1", NumberKind::Single, 0.25},
    {"1 E - 2", NumberKind::Double, 0.01},
    {"1E", NumberKind::Single, 1},
    {"1E+", NumberKind::Single, 1},
    {"0.1", NumberKind::Single, 0.1f},
    {"0.1", NumberKind::Double, 0.1},
    {"0.05", NumberKind::Double, 0.05},
    {"-0.5", NumberKind::Double, -0.5},
    // No mantissa digit: zero, sign and exponent dropped.
    {".", NumberKind::Single, 0},
    {"-", NumberKind::Single, 0},
    {"E5", NumberKind::Single, 0},
    {"-E5", NumberKind::Double, 0},
    // Radix forms.
    {"&H1F", NumberKind::Single, 31},
    {"&h1f", NumberKind::Int16, 31},
    {"&17", NumberKind::Single, 15},
    {"&O17", NumberKind::Int16, 15},
    {"&o777", NumberKind::Int16, 511},
    {"&HFFFF", NumberKind::Int16, -1},
    {"&H8000", NumberKind::Int16, -32768},
    {"&H7FFF", NumberKind::Int16, 32767},
    {"&HFFFF&", NumberKind::Int32, 65535},
    {"&HFFFF", NumberKind::Single, -1},
    {"&H10000", NumberKind::Int32, 65536},
    {"&HFFFFFFFF", NumberKind::Int32, -1},
    {"&H", NumberKind::Int16, 0},
    // Suffixes check the number but do not change the target's kind.
    {"12%", NumberKind::Single, 12},
    {"12&", NumberKind::Int16, 12},
    {"12!", NumberKind::Int16, 12},
    {"12.5#", NumberKind::Single, 12.5},
    {"-32768%", NumberKind::Int16, -32768},
    {"2147483647&", NumberKind::Int32, 2147483647},
    // Rounding to integers: nearest, ties to even.
    {"2.5", NumberKind::Int16, 2},
    {"3.5", NumberKind::Int16, 4},
    {"-2.5", NumberKind::Int16, -2},
    {"2.51", NumberKind::Int16, 3},
    {"32767", NumberKind::Int16, 32767},
    {"32767.4", NumberKind::Int16, 32767},
    {"-32768", NumberKind::Int16, -32768},
    {"-32768.5", NumberKind::Int16, -32768},
    {"1E4", NumberKind::Int16, 10000},
    {"2147483647", NumberKind::Int32, 2147483647},
    {"-2147483648", NumberKind::Int32, -2147483648.0},
    {"2147483646.5", NumberKind::Int32, 2147483646},
    // Range edges of the floating kinds.
    {"1E38", NumberKind::Single, 1e38f},
    {"3.4028234E38", NumberKind::Single, 3.4028234e38f},
    {"1E-50", NumberKind::Single, 0},
    {"1E-40", NumberKind::Single, 1e-40f},  // subnormal
    {"1E308", NumberKind::Double, 1e308},
    {"4E38", NumberKind::Double, 4e38},
    {"1E-400", NumberKind::Double, 0},
    {"0E99999999999", NumberKind::Single, 0},
    // Zeros in front are not significant digits.
    {"000000000000000000000012", NumberKind::Int16, 12},
    {"0.0000000000000000000001234", NumberKind::Double, 1.234e-22},
    // Only 18 significant digits count; later ones keep the magnitude.
    {"1234567890123456789", NumberKind::Double, 1234567890123456780.0},
    {"12345678901234567890123", NumberKind::Double, 1.2345678901234567800e22},
    {"1.2345678901234567891", NumberKind::Double, 1.23456789012345678},
    // Decimal to double first, then to single: the double is exactly the
    // halfway point 1 + 2^-24, which goes to the even single 1.0.
    {"1.00000005960464478", NumberKind::Single, 1.0},
    {"1.00000005960464490", NumberKind::Single, 1.00000012f},
};

// Expects each text to be used up without an error. A case to note is "&HFFFF": without a suffix
// it is a 16-bit pattern and gives -1, even for a Single, while "&HFFFF&" gives 65535.
TEST(NumberParser, ReadsValues) {
  for (const ValueCase& c : valueCases) {
    // The loop runs many cases in one test, so the trace is what tells which text and kind failed.
    SCOPED_TRACE(std::string("\"") + c.text + "\" as " + kindName(c.kind));
    console::ParseResult r = parseNumberText(c.text, 0, c.kind);
    // Stops the whole test, not just this case, as the value fields are compared only after a
    // successful read.
    ASSERT_EQ(r.error, ParseError::None);
    // -1 means that nothing but blanks followed the number.
    EXPECT_EQ(r.stopCharacter, -1);
    // Blanks behind the number are passed over too: " 12 " ends at 4, not at 3.
    EXPECT_EQ(r.next, std::string(c.text).size());
    EXPECT_EQ(r.kind, c.kind);
    // Comparing exactly is intended. For "0.1" as Single the expected value is 0.1f widened to
    // double, so a result left at double precision would fail.
    if (c.kind == NumberKind::Int16 || c.kind == NumberKind::Int32) {
      EXPECT_EQ(r.integer, static_cast<std::int64_t>(c.value));
    } else {
      EXPECT_EQ(r.real, c.value);
    }
  }
}

// The result is stored in a double even for Single, so the rounding has to be checked: it must
// equal the nearest single and differ from the double that was typed.
TEST(NumberParser, SingleResultIsRepresentableAsSingle) {
  console::ParseResult r = parseNumberText("3.14159265358979", 0, NumberKind::Single);
  EXPECT_EQ(r.real, static_cast<double>(3.14159265f));
  EXPECT_NE(r.real, 3.14159265358979);
}

struct ErrorCase {
  const char* text;
  NumberKind kind;
  // Overflow means the number does not fit the wanted kind, TypeMismatch that it does not fit its
  // own suffix.
  ParseError error;
};

// The suffix is judged before the target: "70000%" is a mismatch even for Int16, where 70000 would
// also overflow. Range is checked after rounding to even, so "32767.5" becomes 32768 and fails,
// while "-32768.5" in the value table becomes -32768 and passes.
const ErrorCase errorCases[] = {
    {"32768", NumberKind::Int16, ParseError::Overflow},
    {"40000", NumberKind::Int16, ParseError::Overflow},
    {"-32769", NumberKind::Int16, ParseError::Overflow},
    {"32767.5", NumberKind::Int16, ParseError::Overflow},
    {"&H10000", NumberKind::Int16, ParseError::Overflow},
    {"&HFFFF&", NumberKind::Int16, ParseError::Overflow},
    {"1E400", NumberKind::Int16, ParseError::Overflow},
    {"99999999999999999999999", NumberKind::Int16, ParseError::Overflow},
    {"2147483648", NumberKind::Int32, ParseError::Overflow},
    {"2147483647.5", NumberKind::Int32, ParseError::Overflow},
    {"4E38", NumberKind::Single, ParseError::Overflow},
    {"-4E38", NumberKind::Single, ParseError::Overflow},
    {"1E400", NumberKind::Single, ParseError::Overflow},
    {"1E400", NumberKind::Double, ParseError::Overflow},
    {"1E99999999999999", NumberKind::Double, ParseError::Overflow},
    {"&H100000000", NumberKind::Int32, ParseError::Overflow},
    {"70000%", NumberKind::Int16, ParseError::TypeMismatch},
    {"70000%", NumberKind::Single, ParseError::TypeMismatch},
    {"1.5%", NumberKind::Single, ParseError::TypeMismatch},
    {"12.%", NumberKind::Single, ParseError::TypeMismatch},
    {"1E2%", NumberKind::Single, ParseError::TypeMismatch},
    {"&H10000%", NumberKind::Single, ParseError::TypeMismatch},
    {"3000000000&", NumberKind::Single, ParseError::TypeMismatch},
    {"2.5&", NumberKind::Int16, ParseError::TypeMismatch},
};

TEST(NumberParser, ReportsConversionErrors) {
  for (const ErrorCase& c : errorCases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\" as " + kindName(c.kind));
    // Only the error is compared; the tests demand nothing of the other fields in this case.
    EXPECT_EQ(parseNumberText(c.text, 0, c.kind).error, c.error);
  }
}

struct StopCase {
  const char* text;
  double value;
  // Code of the stopping character, or -1 at the end of the text, hence int and not char.
  int stop;
  // Index of the stopping character, or the length of the text if there is none.
  std::size_t next;
};

// Where the item ends: the first character after it that is not a blank.
const StopCase stopCases[] = {
    {"1,5", 1, ',', 1},    {"1.5.2", 1.5, '.', 3}, {"12abc", 12, 'a', 2}, {"12 abc", 12, 'a', 3}, {"12 ,", 12, ',', 3},
    {"1e5x", 1e5, 'x', 3}, {"&H1FG", 31, 'G', 4},  {"&H 1F", 0, '1', 3},  {"- 3x", -3, 'x', 3},   {"12&H", 12, 'H', 3},
    {"12%%", 12, '%', 3},  {"7\t\n", 7, -1, 3},    {"\t 7 \t", 7, -1, 5},
};

// Blanks between decimal digits are skipped, but one after "&H" ends the item: "&H 1F" gives 0 and
// stops at the '1' at index 3. In "12%%" the first '%' is taken as the suffix and the second stops
// the reading, also at 3.
TEST(NumberParser, StopsAtTheFirstCharacterAfterTheItem) {
  for (const StopCase& c : stopCases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    // Double represents each expected value here exactly as written in the table, so equality can
    // be used.
    console::ParseResult r = parseNumberText(c.text, 0, NumberKind::Double);
    EXPECT_EQ(r.error, ParseError::None);
    EXPECT_EQ(r.real, c.value);
    EXPECT_EQ(r.stopCharacter, c.stop);
    EXPECT_EQ(r.next, c.next);
  }
}

TEST(NumberParser, StartsAtTheGivenPosition) {
  console::ParseResult first = parseNumberText("3, 4.5", 0, NumberKind::Single);
  ASSERT_EQ(first.stopCharacter, ',');
  // `next` is 1, the index of the comma, so the caller adds 1 to step over it. Reading resumes at
  // the blank at index 2, which is skipped before 4.5.
  console::ParseResult second = parseNumberText("3, 4.5", first.next + 1, NumberKind::Single);
  EXPECT_EQ(second.real, 4.5);
  EXPECT_EQ(second.stopCharacter, -1);
}

TEST(NumberParser, ReadsBytesAboveAsciiAsStopCharacters) {
  // Where char is signed, this byte is negative. It has to be reported as 0xE9, since a byte of
  // 0xFF would otherwise look like the -1 that marks the end.
  console::ParseResult r = parseNumberText("5\xE9", 0, NumberKind::Int16);
  EXPECT_EQ(r.integer, 5);
  EXPECT_EQ(r.stopCharacter, 0xE9);
}

}  // namespace
