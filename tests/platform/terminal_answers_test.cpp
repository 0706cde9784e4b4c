// The terminal's answers to the queries at start, told apart from keys on
// the one input path, however they are split across reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/terminal_input.h"
#include "support/key_text.h"

namespace {

using test_support::describeKeys;

using platform::terminal::GraphicsKind;
using platform::terminal::InputReader;
using platform::terminal::TerminalAnswers;
using runtime::KeyCode;

struct Case {
  const char* what;
  std::vector<std::string> reads;  // the bytes of each read
  std::string keys;                // as describeKeys() shows them
  TerminalAnswers answers;
};

const std::string xtermSixel = "\x1b[?63;1;2;4;6;9;15;16;22;28c";
const std::string kittyOk = "\x1b_Gi=31;OK\x1b\\";
const std::string cellSize = "\x1b[6;20;10t";

TEST(TerminalAnswers, AreToldApartFromKeys) {
  const std::vector<Case> cases = {
      {"no answer at all", {"x"}, "{120,0}", {}},
      {"device attributes without sixel (tmux)", {"\x1b[?1;2c"}, "", {true, false, false, 0, 0}},
      {"4 is only an attribute after the class", {"\x1b[?4;2c"}, "", {true, false, false, 0, 0}},
      {"sixel", {xtermSixel}, "", {true, true, false, 0, 0}},
      {"kitty, with its cell size", {kittyOk + cellSize + "\x1b[?62;22c"}, "", {true, false, true, 10, 20}},
      {"a kitty error is no support", {"\x1b_Gi=31;ENOENT:bad\x1b\\\x1b[?62c"}, "", {true, false, false, 0, 0}},
      {"an answer about another image", {"\x1b_Gi=7;OK\x1b\\\x1b[?62c"}, "", {true, false, false, 0, 0}},
      {"other window reports are no cell size", {"\x1b[4;400;800t\x1b[?62c"}, "", {true, false, false, 0, 0}},
      {"split inside every answer",
       {"\x1b", "_Gi=3", "1;OK\x1b", "\\\x1b[6;2", "0;10t\x1b[?62;", "4c"},
       "",
       {true, true, true, 10, 20}},
      {"keys typed before, between and after the answers",
       {"1.", "5\r" + kittyOk, "9", xtermSixel + "0\r"},
       "{49,0}{46,0}{53,0}{13,28}{57,0}{48,0}{13,28}",
       {true, true, true, 0, 0}},
      {"a key sequence between the answers", {kittyOk + "\x1b[A" + xtermSixel}, "{0,72}", {true, true, true, 0, 0}},
      {"Alt+key and a key sequence are still keys", {"\x1bx\x1b[D"}, "{0,45}{0,75}", {}},
  };
  for (const Case& c : cases) {
    InputReader reader("xterm");
    std::vector<KeyCode> keys;
    for (const std::string& bytes : c.reads) {
      std::vector<KeyCode> got = reader.feed(bytes);
      keys.insert(keys.end(), got.begin(), got.end());
    }
    EXPECT_FALSE(reader.hasPending()) << c.what;
    EXPECT_EQ(describeKeys(keys), c.keys) << c.what;
    const TerminalAnswers& a = reader.answers();
    EXPECT_EQ(a.deviceAttributes, c.answers.deviceAttributes) << c.what;
    EXPECT_EQ(a.sixel, c.answers.sixel) << c.what;
    EXPECT_EQ(a.kitty, c.answers.kitty) << c.what;
    EXPECT_EQ(a.cellWidth, c.answers.cellWidth) << c.what;
    EXPECT_EQ(a.cellHeight, c.answers.cellHeight) << c.what;
  }
}

TEST(TerminalAnswers, ALoneEscIsStillAKeyOnceNothingFollows) {
  InputReader reader("xterm");
  EXPECT_TRUE(reader.feed("\x1b").empty());
  EXPECT_TRUE(reader.hasPending());
  EXPECT_EQ(describeKeys(reader.flushPending()), "{27,1}");
  EXPECT_FALSE(reader.hasPending());
  // And the reader is back to reading keys.
  EXPECT_EQ(describeKeys(reader.feed("a")), "{97,0}");
}

// A read of nothing stands for a pause: no byte for the decoder's wait.
const std::string pause;

struct Stream {
  const char* what;
  std::vector<std::string> reads;
  std::string keys;
};

std::string keysOf(InputReader& reader, const std::vector<std::string>& reads) {
  std::vector<KeyCode> keys;
  for (const std::string& bytes : reads) {
    std::vector<KeyCode> got = bytes.empty() ? reader.flushPending() : reader.feed(bytes);
    keys.insert(keys.end(), got.begin(), got.end());
  }
  return describeKeys(keys);
}

TEST(TerminalAnswers, OnlyTheKittyAnswerHoldsTheKeysAfterEscUnderscore) {
  const std::string typed = "{49,0}{46,0}{53,0}{13,28}";  // 1.5 Enter
  const std::vector<Stream> cases = {
      {"Alt+_ and typing", {"\x1b_1.5\r"}, typed},
      {"Alt+_ and E", {"\x1b_E"}, "{69,0}"},
      {"Alt+_ alone, then typing", {"\x1b_", pause, "1.5\r"}, typed},
      {"Alt+_ G: its keys once nothing follows", {"\x1b_G1", pause, ".5\r"}, "{71,0}" + typed},
      {"a control key ends it at once", {"\x1b_G1\x03"}, "{71,0}{49,0}{3,0}"},
      {"a kitty answer ended by BEL", {"\x1b_Gi=31;OK\a1.5\r"}, typed},
      {"an unterminated kitty answer before other answers and keys", {"\x1b_Gi=31;OK\x1b[?62;4c1.5\r"}, typed},
      {"a string past any answer's length is dropped to its end",
       {"\x1b_G" + std::string(600, 'x') + "\x1b\\1.5\r"},
       typed},
      {"and to a pause when it never ends", {"\x1b_G" + std::string(600, 'x'), "xx", pause, "1.5\r"}, typed},
  };
  for (const Stream& c : cases) {
    InputReader reader("xterm");
    EXPECT_EQ(keysOf(reader, c.reads), c.keys) << c.what;
    EXPECT_FALSE(reader.hasPending()) << c.what;
  }
  InputReader reader("xterm");
  keysOf(reader, {"\x1b_Gi=31;OK\x1b[?62;4c"});
  EXPECT_TRUE(reader.answers().deviceAttributes);
  EXPECT_TRUE(reader.answers().sixel);
  EXPECT_FALSE(reader.answers().kitty);
  keysOf(reader, {"\x1b_Gi=31;OK\a"});
  EXPECT_TRUE(reader.answers().kitty);
}

TEST(TerminalAnswers, LongOrUnknownSequencesAreNeverTyped) {
  std::string manyValues = "\x1b[";
  for (int i = 0; i < 300; ++i) manyValues += "1;";
  const std::vector<Stream> cases = {
      {"an over-long sequence", {manyValues + "x1"}, "{49,0}"},
      {"an over-long sequence that never ends", {manyValues, pause, "1"}, "{49,0}"},
      {"an over-long device control string", {"\x1bP" + std::string(400, 'x') + "\x1b\\1"}, "{49,0}"},
      {"an over-long operating system command", {"\x1b]" + std::string(400, 'x') + "\a1"}, "{49,0}"},
      {"a colour answer", {"\x1b]11;rgb:0000/0000/0000\x1b\\1"}, "{49,0}"},
      {"Alt+[ and typing, once nothing follows", {"\x1b[1", pause, "2"}, "{49,0}{50,0}"},
      {"an Esc before a dropped answer joins nothing after it", {"\x1b\x1b[?62c[A"}, "{91,0}{65,0}"},
  };
  for (const Stream& c : cases) {
    InputReader reader("xterm");
    EXPECT_EQ(keysOf(reader, c.reads), c.keys) << c.what;
    EXPECT_FALSE(reader.hasPending()) << c.what;
    EXPECT_LT(reader.bytesHeld(), 300u) << c.what;
  }
}

TEST(TerminalAnswers, TheLargestSixelImageIsTakenFromASuccessfulAnswerOnly) {
  struct Limit {
    const char* what;
    std::string bytes;
    int width, height;
  };
  // clang-format off
  const std::vector<Limit> cases = {
      {"xterm's default",               "\x1b[?2;0;1000;1000S",         1000, 1000},
      {"beside the other answers",      "\x1b[6;20;10t\x1b[?2;0;1280;800S" + xtermSixel, 1280, 800},
      {"an error status (mlterm)",      "\x1b[?1;3;0S",                 0, 0},
      {"an error about the geometry",   "\x1b[?2;3;0S",                 0, 0},
      {"the colour registers",          "\x1b[?1;0;256S",               0, 0},
      {"a size of nothing",             "\x1b[?2;0;0;1000S",            0, 0},
      {"a value missing",               "\x1b[?2;0;;1000S",             0, 0},
      {"beyond any screen",             "\x1b[?2;0;99999999999;70000S", 32768, 32768},
  };
  // clang-format on
  for (const Limit& c : cases) {
    InputReader reader("xterm");
    EXPECT_EQ(describeKeys(reader.feed(c.bytes + "1")), "{49,0}") << c.what;
    EXPECT_EQ(reader.answers().graphicsLimitWidth, c.width) << c.what;
    EXPECT_EQ(reader.answers().graphicsLimitHeight, c.height) << c.what;
  }
}

TEST(TerminalAnswers, ChooseSixelBeforeKittyBeforeCells) {
  EXPECT_EQ(platform::terminal::chooseGraphics({true, true, true, 0, 0}), GraphicsKind::Sixel);
  EXPECT_EQ(platform::terminal::chooseGraphics({true, false, true, 0, 0}), GraphicsKind::Kitty);
  EXPECT_EQ(platform::terminal::chooseGraphics({true, false, false, 0, 0}), GraphicsKind::Cells);
  EXPECT_EQ(platform::terminal::chooseGraphics({}), GraphicsKind::Cells);
}

TEST(TerminalAnswers, TheQueryEndsWithTheDeviceAttributesThatEveryTerminalAnswers) {
  std::string query(platform::terminal::capabilityQuery());
  EXPECT_NE(query.find("a=q"), std::string::npos);
  EXPECT_NE(query.find("\x1b[16t"), std::string::npos);
  EXPECT_NE(query.find("\x1b[?2;1S"), std::string::npos);
  EXPECT_EQ(query.substr(query.size() - 3), "\x1b[c");
}

}  // namespace
