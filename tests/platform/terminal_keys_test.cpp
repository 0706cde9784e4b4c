// Terminal input to PC keys, through a real libtermkey instance.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/key_decoder.h"
#include "support/key_text.h"

namespace {

using test_support::describeKeys;

using platform::terminal::KeyDecoder;
using runtime::KeyCode;

// An extended key carries character 0, so its scan code alone tells it apart: ext(72) is cursor
// up, ext(75) cursor left.
constexpr KeyCode ext(int scan) { return KeyCode{0, static_cast<std::uint8_t>(scan)}; }
// The scan code defaults to 0, which is what the tables expect for typed characters and most
// control codes. Enter, Backspace, Tab and Escape are the exceptions, each expected with its own
// scan code, such as 13 with 28.
constexpr KeyCode chr(int character, int scan = 0) {
  return KeyCode{static_cast<std::uint8_t>(character), static_cast<std::uint8_t>(scan)};
}

// One input and the keys it must give. An empty key list means that the bytes are taken without
// any key coming out. The bytes are a std::string so that a NUL can be among them.
struct Case {
  std::string bytes;
  std::vector<KeyCode> keys;
};

// Each case goes to the decoder in a single feed() and must leave nothing pending, so a sequence
// that still waits for more bytes fails even when the keys match.
void expectKeys(const char* term, const std::vector<Case>& cases,
                const platform::terminal::CharacterSet& charset = platform::terminal::CharacterSet::utf8()) {
  for (const Case& c : cases) {
    // A fresh decoder for each case keeps an unfinished sequence in one from changing the result
    // of the next.
    KeyDecoder decoder(term, charset);
    ASSERT_TRUE(decoder.valid());
    std::vector<KeyCode> got = decoder.feed(c.bytes);
    std::string shown;
    for (unsigned char b : c.bytes)
      shown += b >= 0x20 && b < 0x7F ? std::string(1, static_cast<char>(b)) : "\\x" + std::to_string(b);
    EXPECT_EQ(describeKeys(got), describeKeys(c.keys)) << term << ": " << shown;
    EXPECT_FALSE(decoder.hasPending()) << shown;
  }
}

// Both 0x7F and 0x08 must arrive as Backspace, and a NUL byte as extended key 3. The bytes 0x90
// and 0x9B that end the two box characters would open a control sequence if they stood alone.
TEST(TerminalKeys, OrdinaryAndControlKeys) {
  expectKeys("xterm", {
                          {"a", {chr('a')}},
                          {"Q", {chr('Q')}},
                          {"7", {chr('7')}},
                          {" ", {chr(' ')}},
                          {"\r", {chr(13, 28)}},
                          {"\x7f", {chr(8, 14)}},
                          {"\x08", {chr(8, 14)}},
                          {"\t", {chr(9, 15)}},
                          {"\x1b[Z", {ext(15)}},
                          {"\x01", {chr(1)}},
                          {"\x03", {chr(3)}},
                          {"\x05", {chr(5)}},
                          {"\x1a", {chr(26)}},
                          {std::string(1, '\0'), {ext(3)}},
                          {"\x1c", {chr(28)}},
                          {"\x1d", {chr(29)}},
                          {"\x1e", {chr(30)}},
                          {"\x1f", {chr(31)}},
                          {"\xc3\xa9", {chr(0x82)}},  // é
                          {"\xc2\xbd", {chr(0xAB)}},  // ½
                          {"\xe2\x82\xac", {}},       // € has no PC code
                          // Within a character the bytes of 8-bit introducers begin nothing.
                          {"\xe2\x96\x90\xe2\x95\x9b", {chr(0xDE), chr(0xBE)}},  // ▐ ╛
                          {"ab\x1b[A1", {chr('a'), chr('b'), ext(72), chr('1')}},
                      });
}

// A terminal in a legacy character set sends one byte per character, which
// stands for what that set puts there.
TEST(TerminalKeys, TypedCharactersOfALegacySet) {
  using platform::terminal::CharacterSet;
  expectKeys("xterm",
             {
                 {"\xe9", {chr(0x82)}},  // é
                 {"\xbd", {chr(0xAB)}},  // ½
                 {"a\xe9\x1b[Db", {chr('a'), chr(0x82), ext(75), chr('b')}},
                 {"\xc4\xe9", {chr(0x8E), chr(0x82)}},  // Ä é, not one UTF-8 character
                 {"\xa4", {}},                          // ¤ has no PC code
             },
             CharacterSet("ISO-8859-1"));
  // ═, and a letter the PC lacks. (Bytes 0x80..0x9F are C1 controls to
  // libtermkey whatever the set.)
  expectKeys("xterm", {{"\xa0", {chr(0xCD)}}, {"\xd7", {}}}, CharacterSet("KOI8-R"));
  // ASCII has no character above 0x7F, so 0xE9 gives no key, while a plain letter passes
  // unchanged.
  expectKeys("xterm", {{"\xe9", {}}, {"x", {chr('x')}}}, CharacterSet("ANSI_X3.4-1968"));
}

// The second parameter is xterm's modifier: 2 is Shift, 3 Alt, 5 Ctrl. Shift with an arrow gives
// the plain arrow, so 1;2A is still 72, while Ctrl has codes of its own, so 1;5D is 115 and not
// 75.
TEST(TerminalKeys, CursorAndEditingKeys) {
  expectKeys("xterm", {
                          // clang-format off
                          {"\x1b[A", {ext(72)}},     {"\x1bOA", {ext(72)}},     {"\x1b[B", {ext(80)}},
                          {"\x1b[D", {ext(75)}},     {"\x1b[C", {ext(77)}},     {"\x1b[H", {ext(71)}},
                          {"\x1bOH", {ext(71)}},     {"\x1b[1~", {ext(71)}},    {"\x1b[F", {ext(79)}},
                          {"\x1b[4~", {ext(79)}},    {"\x1b[5~", {ext(73)}},    {"\x1b[6~", {ext(81)}},
                          {"\x1b[2~", {ext(82)}},    {"\x1b[3~", {ext(83)}},    {"\x1b[1;2A", {ext(72)}},
                          {"\x1b[1;5D", {ext(115)}}, {"\x1b[1;5C", {ext(116)}}, {"\x1b[1;5F", {ext(117)}},
                          {"\x1b[6;5~", {ext(118)}}, {"\x1b[1;5H", {ext(119)}}, {"\x1b[5;5~", {ext(132)}},
                          // clang-format on
                          // Not in the PC's table: nothing.
                          {"\x1b[1;5A", {}},
                          {"\x1b[1;3D", {}},
                          {"\x1b[99~", {}},
                      });
}

TEST(TerminalKeys, FunctionKeysWithModifiers) {
  // F1 to F10 run from 59, with Shift from 84, Ctrl from 94 and Alt from 104. F11 and F12 lie
  // outside those runs: 133 and 134, then two higher for each modifier in the same order, up to
  // 139 and 140 with Alt.
  const std::vector<Case> cases = {
      {"\x1bOP", {ext(59)}},      {"\x1b[15~", {ext(63)}},    {"\x1b[21~", {ext(68)}},    {"\x1b[23~", {ext(133)}},
      {"\x1b[24~", {ext(134)}},   {"\x1b[1;2P", {ext(84)}},   {"\x1b[21;2~", {ext(93)}},  {"\x1b[1;5P", {ext(94)}},
      {"\x1b[15;5~", {ext(98)}},  {"\x1b[21;5~", {ext(103)}}, {"\x1b[1;3P", {ext(104)}},  {"\x1b[21;3~", {ext(113)}},
      {"\x1b[23;2~", {ext(135)}}, {"\x1b[24;2~", {ext(136)}}, {"\x1b[23;5~", {ext(137)}}, {"\x1b[24;5~", {ext(138)}},
      {"\x1b[23;3~", {ext(139)}}, {"\x1b[24;3~", {ext(140)}},
  };
  // xterm's terminfo names the modified keys F13 and up; a terminal without
  // an entry leaves libtermkey to read the modifier from the sequence.
  expectKeys("xterm", cases);
  expectKeys("no-such-terminal", cases);
}

// The expected code follows the key's place on the keyboard, not its letter: q is 16, a is 30, z
// is 44, and Q equals q. The literals before a and the digits are split because a hex escape would
// take those characters in as further hex digits.
TEST(TerminalKeys, AltLettersAndDigits) {
  expectKeys("xterm", {
                          // clang-format off
                          {"\x1bq", {ext(16)}},  {"\x1bp", {ext(25)}},  {"\x1b" "a", {ext(30)}},
                          {"\x1bl", {ext(38)}},  {"\x1bz", {ext(44)}},  {"\x1bm", {ext(50)}},
                          {"\x1bQ", {ext(16)}},  {"\x1b" "1", {ext(120)}}, {"\x1b" "9", {ext(128)}},
                          {"\x1b" "0", {ext(129)}}, {"\x1b-", {ext(130)}}, {"\x1b=", {ext(131)}},
                          // clang-format on
                      });
}

TEST(TerminalKeys, LoneEscapeWaitsForTheTimeout) {
  KeyDecoder decoder("xterm");
  // A single Esc may be the key or the start of a sequence, so feed() gives nothing yet and the
  // caller has to wait before it asks for the pending key.
  EXPECT_TRUE(decoder.feed("\x1b").empty());
  EXPECT_TRUE(decoder.hasPending());
  EXPECT_GT(decoder.waitMilliseconds(), 0);
  // Flushing settles the question in favour of the key and leaves the decoder empty, so that the
  // next part starts afresh.
  EXPECT_EQ(describeKeys(decoder.flushPending()), describeKeys({chr(27, 1)}));
  EXPECT_FALSE(decoder.hasPending());

  // A sequence split over two reads is still one key.
  EXPECT_TRUE(decoder.feed("\x1b[").empty());
  // The D completes Esc [ D, which is cursor left. Had the first half been given up, a plain
  // letter D would come out here.
  EXPECT_EQ(describeKeys(decoder.feed("D")), describeKeys({ext(75)}));
}

TEST(TerminalKeys, ASequenceOfManyParametersIsNoKeyAndOverrunsNothing) {
  // libtermkey keeps up to 17 values whatever room it is told of.
  for (int count : {16, 17, 30}) {
    std::string bytes = "\x1b[";
    // Builds 1;2;3 and so on up to the count, ended by x, so that each parameter's value tells its
    // position.
    for (int i = 1; i <= count; ++i) bytes += std::to_string(i) + (i < count ? ";" : "x");
    KeyDecoder decoder("xterm");
    // The trailing a shows that the decoder finds its way back to ordinary input right after the
    // long sequence.
    EXPECT_EQ(describeKeys(decoder.feed(bytes + "a")), describeKeys({chr('a')})) << count;
    std::vector<KeyDecoder::ControlSequence> sequences = decoder.takeControlSequences();
    ASSERT_EQ(sequences.size(), 1u) << count;
    EXPECT_EQ(sequences[0].command, static_cast<unsigned long>('x')) << count;
    const std::vector<long>& arguments = sequences[0].arguments;
    // The exact number of values kept is left open: at least 16, and no more than were sent. Those
    // that are kept must be the first ones, in order.
    ASSERT_GE(arguments.size(), 16u) << count;
    ASSERT_LE(arguments.size(), static_cast<std::size_t>(count)) << count;
    for (std::size_t i = 0; i < arguments.size(); ++i) EXPECT_EQ(arguments[i], static_cast<long>(i + 1)) << count;
  }
}

TEST(TerminalKeys, LongInputIsNotLost) {
  KeyDecoder decoder("xterm");
  std::string bytes;
  // Even places hold a three-byte cursor-up sequence and odd places an x, 2000 bytes in all for
  // 1000 keys, handed over in one feed().
  for (int i = 0; i < 1000; ++i) bytes += i % 2 ? "x" : "\x1b[A";
  std::vector<KeyCode> keys = decoder.feed(bytes);
  ASSERT_EQ(keys.size(), 1000u);
  // The last two keys are checked by value, since a loss or a split sequence earlier on would
  // shift them: place 998 is even, so cursor up, and 999 is odd, so x.
  EXPECT_EQ(keys[998], ext(72));
  EXPECT_EQ(keys[999], chr('x'));
}

}  // namespace
