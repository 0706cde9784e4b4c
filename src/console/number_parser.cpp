// Turns one item of an entered line into a number of the wanted kind.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "number_parser.h"
#include "runtime/numbers.h"

namespace console {
namespace {

// Eighteen digits stay below 10^18, which a signed 64-bit integer holds, so readDecimalForm can
// build the exact integer without an overflow check.
constexpr std::size_t significantDigitLimit = 18;
// Exponent digits past this only make the magnitude more extreme; stopping
// here keeps the exponent arithmetic far from overflow.
constexpr long exponentLimit = 100000;

bool isOuterBlank(unsigned char ch) { return ch == ' ' || ch == '\t' || ch == '\n'; }
// A decimal item skips CR even between its digits, but after a suffix or a radix form a CR ends
// the item and is reported as the stop character.
bool isInnerBlank(unsigned char ch) { return isOuterBlank(ch) || ch == '\r'; }
bool isDigit(unsigned char ch) { return ch >= '0' && ch <= '9'; }
unsigned char upper(unsigned char ch) { return ch >= 'a' && ch <= 'z' ? ch - 32 : ch; }

int hexDigitValue(unsigned char ch) {
  if (isDigit(ch)) return ch - '0';
  ch = upper(ch);
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// What was read, before it is converted to the wanted kind.
struct Item {
  bool integerForm = false;   // no decimal point, no exponent
  bool integerKnown = false;  // `integer` holds the exact value
  std::int64_t integer = 0;
  double real = 0;
  bool realOverflow = false;
};

// A cursor over text it does not own. peek gives 0 at the end, so comparisons with a wanted
// character simply fail there; the start position may even lie past the end.
class Reader {
 public:
  Reader(std::string_view text, std::size_t position) : text_(text), at_(position) {}

  bool atEnd() const { return at_ >= text_.size(); }
  unsigned char peek() const { return atEnd() ? 0 : static_cast<unsigned char>(text_[at_]); }
  void advance() { ++at_; }
  std::size_t position() const { return at_; }

  void skip(bool (*blank)(unsigned char)) {
    while (!atEnd() && blank(peek())) ++at_;
  }

 private:
  std::string_view text_;
  std::size_t at_;
};

// "&H1F", "&O17", "&17". The digits are read as a 32-bit value; more than
// 32 bits is an overflow.
void readRadixForm(Reader& in, Item& item, bool& tooLong) {
  in.advance();  // '&'
  int base = 8;
  if (upper(in.peek()) == 'H') {
    base = 16;
    in.advance();
  } else if (upper(in.peek()) == 'O') {
    in.advance();
  }
  std::uint64_t value = 0;
  for (;;) {
    int digit = in.atEnd() ? -1 : hexDigitValue(in.peek());
    // A digit too large for the base ends the item like any other character: "&O18" gives 1 and
    // stops at the 8.
    if (digit < 0 || digit >= base) break;
    value = value * base + digit;
    // The flag is never taken back. Further digits may wrap the 64-bit value to something small,
    // but it is no longer used then.
    if (value > 0xFFFFFFFFu) tooLong = true;
    in.advance();
  }
  item.integerForm = true;
  item.integerKnown = true;
  if (tooLong) return;
  // A 16-bit pattern is a signed 16-bit number unless "&" asks for 32 bits.
  bool wide = in.peek() == '&';
  // "&HFFFF" becomes -1 and "&HFFFF&" becomes 65535. The closing "&" is only looked at here;
  // parseNumberText consumes it as the suffix.
  if (value <= 0xFFFF && !wide)
    item.integer = static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
  else
    item.integer = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  item.real = static_cast<double>(item.integer);
}

void readDecimalForm(Reader& in, Item& item) {
  auto skipInner = [&in] { in.skip(isInnerBlank); };
  bool negative = false;
  skipInner();
  if (in.peek() == '+' || in.peek() == '-') {
    negative = in.peek() == '-';
    in.advance();
  }

  std::string digits;  // significant digits, no leading zeros
  long scale = 0;      // value = digits * 10^scale
  bool point = false;
  // Traced for "0.050": the zero before the point leaves no mark, the next one lowers the scale to
  // -1, the 5 makes it "5" and -2, the last zero "50" and -3, so 50 * 10^-3. Past the digit limit,
  // decimals are dropped and whole digits only raise the scale.
  for (;;) {
    skipInner();
    if (in.atEnd()) break;
    unsigned char ch = in.peek();
    if (isDigit(ch)) {
      if (digits.empty() && ch == '0') {
        if (point) --scale;
      } else if (digits.size() < significantDigitLimit) {
        digits += static_cast<char>(ch);
        if (point) --scale;
      } else if (!point) {
        ++scale;  // counts only for the magnitude
      }
      in.advance();
    } else if (ch == '.' && !point) {
      // A second point is not consumed; it ends the number and becomes the stop character.
      point = true;
      in.advance();
    } else {
      break;
    }
  }

  bool exponentGiven = false;
  long exponent = 0;
  unsigned char letter = upper(in.peek());
  if (!in.atEnd() && (letter == 'E' || letter == 'D')) {
    exponentGiven = true;
    // The letter is consumed even when no exponent digits follow: "5E" is 5 with exponent 0, but
    // no longer counts as integer form.
    in.advance();
    skipInner();
    bool exponentNegative = false;
    if (in.peek() == '+' || in.peek() == '-') {
      exponentNegative = in.peek() == '-';
      in.advance();
    }
    for (;;) {
      skipInner();
      if (in.atEnd() || !isDigit(in.peek())) break;
      // The test comes before the multiplication, so the exponent can reach 999999 at most; later
      // digits are consumed and ignored.
      if (exponent < exponentLimit) exponent = exponent * 10 + (in.peek() - '0');
      in.advance();
    }
    if (exponentNegative) exponent = -exponent;
  }
  skipInner();

  item.integerForm = !point && !exponentGiven;
  if (digits.empty()) {
    // Nothing but zeros, or no digit at all: zero, whatever sign or exponent.
    item.integerKnown = true;
    item.integer = 0;
    item.real = 0;
    return;
  }

  long totalExponent = scale + exponent;
  // integerForm is tested first because it guarantees a scale of at least 0, which the unsigned
  // sum needs. A longer integer has no exact value and goes on as a double only, so a "%" or "&"
  // suffix refuses it.
  if (item.integerForm && digits.size() + scale <= significantDigitLimit) {
    std::int64_t value = 0;
    for (char d : digits) value = value * 10 + (d - '0');
    for (long i = 0; i < scale; ++i) value *= 10;
    item.integerKnown = true;
    item.integer = negative ? -value : value;
  }

  // Correctly rounded to double by the C library from a plain digit string.
  char buffer[64];
  // The digits carry no decimal point, so strtod reads them the same in every locale. Sign, 18
  // digits and exponent stay well within the buffer.
  std::snprintf(buffer, sizeof buffer, "%s%se%ld", negative ? "-" : "", digits.c_str(), totalExponent);
  item.real = std::strtod(buffer, nullptr);
  // Only too large a magnitude is flagged; one too small, such as 1E-400, becomes zero and is
  // accepted.
  item.realOverflow = std::isinf(item.real);
}

bool fits(std::int64_t value, std::int64_t low, std::int64_t high) { return value >= low && value <= high; }

// Nearest, ties to even, refusing what the kind cannot hold.
bool roundInto(double value, std::int64_t low, std::int64_t high, std::int32_t& out) {
  double rounded = std::nearbyint(value);
  // The check is made on the rounded value, before it is converted: for Int16, 32767.5 rounds to
  // 32768 and is refused, while -32768.5 rounds to -32768 and is taken. Written as a negation, it
  // refuses NaN too.
  if (!(rounded >= static_cast<double>(low) && rounded <= static_cast<double>(high))) return false;
  out = runtime::roundToLong(value);
  return true;
}

}  // namespace

// Reads the item in radix or decimal form, then a suffix, then converts to `kind`. `next` and
// `stopCharacter` are set before the first check, so they hold after an error too, while both
// numbers stay 0. Text without digits is no error here: "abc" gives 0 and stops at the "a", which
// the caller must notice.
ParseResult parseNumberText(std::string_view text, std::size_t position, NumberKind kind) {
  ParseResult result;
  result.kind = kind;
  Reader in(text, position);
  in.skip(isOuterBlank);

  Item item;
  bool tooLong = false;
  if (!in.atEnd() && in.peek() == '&')
    readRadixForm(in, item, tooLong);
  else
    readDecimalForm(in, item);

  // The kind suffix.
  bool wants16 = false, wants32 = false;
  // "%" and "&" restrict what is accepted; "!" and "#" are consumed without effect, so the
  // precision depends on `kind` alone.
  switch (in.peek()) {
    // clang-format off
    case '%': wants16 = true; in.advance(); break;
    case '&': wants32 = true; in.advance(); break;
    // clang-format on
    case '!':
    case '#': in.advance(); break;
    default: break;
  }
  in.skip(isOuterBlank);
  // The limit matters when `position` itself lies beyond the text.
  result.next = in.position() < text.size() ? in.position() : text.size();
  result.stopCharacter = in.atEnd() ? -1 : in.peek();

  // This must precede the suffix checks: the item's integer was never set, and "&H1FFFFFFFF&" has
  // to be an overflow, not a type mismatch.
  if (tooLong) {
    result.error = ParseError::Overflow;
    return result;
  }
  bool exactInteger = item.integerForm && item.integerKnown;
  // The suffix binds whatever `kind` is wanted: "40000%" and "1.0%" are type mismatches even for a
  // Double.
  if (wants16 && !(exactInteger && fits(item.integer, -32768, 32767))) {
    result.error = ParseError::TypeMismatch;
    return result;
  }
  if (wants32 && !(exactInteger && fits(item.integer, INT32_MIN, INT32_MAX))) {
    result.error = ParseError::TypeMismatch;
    return result;
  }

  switch (kind) {
    case NumberKind::Int16:
    case NumberKind::Int32: {
      std::int64_t low = kind == NumberKind::Int16 ? -32768 : INT32_MIN;
      std::int64_t high = kind == NumberKind::Int16 ? 32767 : INT32_MAX;
      if (exactInteger) {
        if (!fits(item.integer, low, high)) {
          result.error = ParseError::Overflow;
          return result;
        }
        result.integer = static_cast<std::int32_t>(item.integer);
      } else if (item.realOverflow || !roundInto(item.real, low, high, result.integer)) {
        result.error = ParseError::Overflow;
        return result;
      }
      result.real = result.integer;
      break;
    }
    case NumberKind::Single: {
      if (item.realOverflow) {
        result.error = ParseError::Overflow;
        return result;
      }
      float single = static_cast<float>(item.real);
      // A value may fit a double and still be too large for a single, such as 1E39, which turns
      // infinite in the conversion.
      if (std::isinf(single)) {
        result.error = ParseError::Overflow;
        return result;
      }
      result.real = single;
      break;
    }
    case NumberKind::Double:
      if (item.realOverflow) {
        result.error = ParseError::Overflow;
        return result;
      }
      result.real = item.real;
      break;
  }
  return result;
}

}  // namespace console
