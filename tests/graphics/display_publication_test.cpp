// What a front end on another thread sees of the display: the picture that
// the program thread hands over when asked, and before it waits. The front
// end here is a thread that is joined before the program thread goes on.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <thread>

#include "graphics/display_adapter.h"
#include "runtime/os_services.h"
#include "support/program_fixture.h"

namespace {

using graphics::display;

struct Seen {
  std::uint32_t version = 0;
  std::uint8_t biosMode = 0;
  std::uint8_t pixel = 0;
};

class DisplayPublication : public testing_support::ProgramFixture {
 protected:
  static constexpr int x = 100, y = 50;

  // version() and then snapshot(), as the front ends call them.
  static Seen asFrontEnd() {
    Seen seen;
    std::thread frontEnd([&seen] {
      auto picture = std::make_unique<graphics::DisplaySnapshot>();
      seen.version = display().version();
      display().snapshot(*picture);
      seen.biosMode = picture->biosMode;
      seen.pixel = picture->pixels[y * graphics::pixelWidth + x];
    });
    frontEnd.join();
    return seen;
  }

  // The text screen of the reset handed over (and any request answered),
  // then a pixel drawn in 13h.
  void drawUnseenPixel() {
    display().markChanged();
    display().publishPending();
    display().setMode(graphics::biosGraphics256);
    display().storePixel(y * graphics::pixelWidth + x, 33);
    display().markChanged();
  }
};

TEST_F(DisplayPublication, AFrontEndGetsThePictureItAskedForAtTheNextChange) {
  drawUnseenPixel();
  Seen before = asFrontEnd();  // asks
  EXPECT_EQ(before.biosMode, graphics::biosText80);
  EXPECT_EQ(before.pixel, 0);

  display().setCursorPosition(3, 4);  // any change answers the request
  Seen after = asFrontEnd();
  EXPECT_EQ(after.biosMode, graphics::biosGraphics256);
  EXPECT_EQ(after.pixel, 33);
  EXPECT_NE(after.version, before.version);

  // Nothing changed since: the same picture, under the same number.
  display().publishIfWanted();
  EXPECT_EQ(asFrontEnd().version, after.version);
}

TEST_F(DisplayPublication, BeforeAWaitTheFrontEndHasThePictureUnasked) {
  drawUnseenPixel();
  runtime::os::beforeWait();  // what the key waits call
  Seen seen = asFrontEnd();
  EXPECT_EQ(seen.biosMode, graphics::biosGraphics256);
  EXPECT_EQ(seen.pixel, 33);
}

TEST_F(DisplayPublication, TheWritingThreadReadsTheDisplayItself) {
  drawUnseenPixel();
  auto picture = std::make_unique<graphics::DisplaySnapshot>();
  display().snapshot(*picture);
  EXPECT_EQ(picture->biosMode, graphics::biosGraphics256);
  EXPECT_EQ(picture->pixels[y * graphics::pixelWidth + x], 33);
  EXPECT_EQ(picture->version, display().version());
}

}  // namespace
