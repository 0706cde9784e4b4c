// Arbitrary text and kind into the number parser. Besides the sanitizers it
// checks the result against the text: the stop character, the range of the
// kind, and for plain decimal numbers the value the C library reads.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/layers.h"
#include "console/line_input.h"
#include "console/number_parser.h"
#include "runtime/numbers.h"
#include "runtime/os_services.h"
#include "support/scripted_environment.h"

namespace {

// The view has no terminating zero, so its length goes to printf as the precision of %.*s. The
// abort is what makes the fuzzer record the input.
void fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "%s: \"%.*s\"\n", what, static_cast<int>(text.size()), text.data());
  std::abort();
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// [-]digits[.digits][E[-]digits] with at most 15 significant digits and no
// blanks: the parser must give what strtod gives.
bool isPlainDecimal(std::string_view text) {
  // digits counts each digit passed, significant only those from the first nonzero one on: 0.0012
  // has five digits but two significant ones, while the trailing zeros of 1200 do count.
  std::size_t i = 0, digits = 0, significant = 0;
  auto digit = [&] {
    if (text[i] != '0' || significant > 0) ++significant;
    ++digits;
    ++i;
  };
  if (i < text.size() && text[i] == '-') ++i;
  while (i < text.size() && isDigit(text[i])) digit();
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && isDigit(text[i])) digit();
  }
  if (digits == 0 || significant > 15) return false;
  if (i < text.size() && text[i] == 'E') {
    ++i;
    if (i < text.size() && text[i] == '-') ++i;
    // At most four exponent digits are passed over. A fifth leaves i short of the end, so 1E12345
    // does not count as plain and is not compared.
    std::size_t start = i;
    while (i < text.size() && isDigit(text[i]) && i - start < 4) ++i;
    if (i == start) return false;
  }
  return i == text.size();
}

// A value too large for a double, such as 1E999, must be an overflow whatever the kind, so that is
// settled before the kinds part.
void checkAgainstLibrary(std::string_view text, console::NumberKind kind, const console::ParseResult& r) {
  std::string copy(text);
  double expected = std::strtod(copy.c_str(), nullptr);
  if (std::isinf(expected)) {
    if (r.error != console::ParseError::Overflow) fail("double overflow not reported", text);
    return;
  }
  if (kind == console::NumberKind::Double) {
    if (r.error != console::ParseError::None || r.real != expected) fail("double differs from strtod", text);
  } else if (kind == console::NumberKind::Int16 || kind == console::NumberKind::Int32) {
    // The range is tested after rounding: with rounding to nearest, 32767.4 must give the Int16
    // 32767, while 32767.6 becomes 32768 and must be an overflow.
    double rounded = std::nearbyint(expected);
    double low = kind == console::NumberKind::Int16 ? -32768.0 : -2147483648.0;
    double high = kind == console::NumberKind::Int16 ? 32767.0 : 2147483647.0;
    if (rounded < low || rounded > high) {
      if (r.error != console::ParseError::Overflow) fail("integer overflow not reported", text);
    } else if (r.error != console::ParseError::None || r.integer != rounded) {
      fail("integer differs from strtod rounded", text);
    }
  } else if (kind == console::NumberKind::Single) {
    // 1E39 is finite as a double but infinite as a float, so a Single needs an overflow test of
    // its own.
    float single = static_cast<float>(expected);
    if (std::isinf(single)) {
      if (r.error != console::ParseError::Overflow) fail("single overflow not reported", text);
    } else if (r.error != console::ParseError::None || r.real != single) {
      fail("single differs from strtod", text);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Done on the first call alone, as the fuzzer calls this function many times in one process. The
  // environment is static because it has to outlive this lambda once installed.
  static const bool prepared = [] {
    console::connectLayers();
    runtime::setFloatingPointEnvironment();
    // Nothing here may stop the run; if it did, it must not wait for a key.
    static testing_support::ScriptedEnvironment environment;
    environment.setStandardStreams(false, false);
    environment.install();
    runtime::os::detectStandardStreams();
    return true;
  }();
  (void)prepared;
  if (size < 1) return 0;
  auto kind = static_cast<console::NumberKind>(data[0] & 3);
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  console::ParseResult r = console::parseNumberText(text, 0, kind);
  if (r.kind != kind) fail("kind changed", text);
  if (r.next > text.size()) fail("stop beyond the text", text);
  // Through unsigned char, a byte 0xFF becomes 255 and stays apart from the -1 that stands for the
  // end of the text.
  int stop = r.next < text.size() ? static_cast<unsigned char>(text[r.next]) : -1;
  if (r.stopCharacter != stop) fail("stop character does not match its position", text);
  if (r.error == console::ParseError::None) {
    switch (kind) {
      case console::NumberKind::Int16:
        if (r.integer < -32768 || r.integer > 32767) fail("Int16 out of range", text);
        break;
      case console::NumberKind::Int32: break;
      case console::NumberKind::Single:
        // A Single comes back in a double, and the round trip through float shows that it carries
        // no extra digits: the double nearest 0.1 fails, the float nearest 0.1 passes.
        if (!std::isfinite(r.real) || static_cast<double>(static_cast<float>(r.real)) != r.real)
          fail("not a finite single", text);
        break;
      case console::NumberKind::Double:
        if (!std::isfinite(r.real)) fail("not a finite double", text);
        break;
    }
  }
  if (isPlainDecimal(text)) checkAgainstLibrary(text, kind, r);

  // A further item after a comma is read from there.
  if (r.stopCharacter == ',') console::parseNumberText(text, r.next + 1, kind);
  return 0;
}
