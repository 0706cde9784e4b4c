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

TEST(TerminalAnswers, AStringThatNeverEndsIsGivenUp) {
  InputReader reader("xterm");
  std::vector<KeyCode> keys = reader.feed("\x1b_G" + std::string(600, 'x'));
  // What comes after the longest answer is keys again.
  EXPECT_EQ(keys.size(), 600u + 1 - 512 - 1);
  EXPECT_EQ(describeKeys(reader.feed("ab")), "{97,0}{98,0}");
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
  EXPECT_EQ(query.substr(query.size() - 3), "\x1b[c");
}

}  // namespace
