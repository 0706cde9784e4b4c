#include "platform/front_end_options.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::TerminalGraphics;

TEST(GraphicsOverride, NamesAndErrors) {
  using platform::parseGraphicsOverride;
  std::string error;
  EXPECT_FALSE(parseGraphicsOverride(nullptr, &error));
  EXPECT_FALSE(parseGraphicsOverride("", &error));
  EXPECT_TRUE(error.empty());
  struct Named {
    const char* name;
    TerminalGraphics graphics;
  };
  for (Named n : {Named{"sixel", TerminalGraphics::Sixel}, Named{"kitty", TerminalGraphics::Kitty},
                  Named{"braille", TerminalGraphics::Braille}, Named{"blocks", TerminalGraphics::Blocks}}) {
    EXPECT_EQ(parseGraphicsOverride(n.name, &error), n.graphics) << n.name;
    EXPECT_EQ(platform::terminalGraphicsNamed(n.name), n.graphics) << n.name;
  }
  EXPECT_TRUE(error.empty());
  EXPECT_FALSE(parseGraphicsOverride("Sixel", &error));
  EXPECT_EQ(error, "LISSAJOUS_GRAPHICS=Sixel is not one of sixel, kitty, braille, blocks");
  EXPECT_FALSE(platform::terminalGraphicsNamed("sixel "));
  // Nothing in the value acts on the terminal that shows the message.
  EXPECT_FALSE(parseGraphicsOverride("\x1b]2;owned\a\x1b[2J\\x\xC3\xA9\x7F", &error));
  EXPECT_EQ(error,
            "LISSAJOUS_GRAPHICS=\\x1B]2;owned\\x07\\x1B[2J\\\\x\\xC3\\xA9\\x7F is not one of sixel, kitty, braille, "
            "blocks");
}

}  // namespace
