// What a front end on another thread sees of the display: the picture that
// the program thread hands over when asked, and before it waits, and the
// notice that wakes the front end then. The front end here is a thread that
// is joined before the program thread goes on.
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

// The front end sleeps until told: once for each picture handed over, so
// a front end that asks once a frame is woken once a frame however much
// the program draws, and not at all by changes nobody asked for.
TEST_F(DisplayPublication, EachPictureHandedOverWakesTheFrontEndOnce) {
  static int notices;
  notices = 0;
  display().setChangeListener([] { ++notices; });
  struct Unset {
    ~Unset() { display().setChangeListener(nullptr); }
  } unset;
  drawUnseenPixel();
  EXPECT_EQ(notices, 1) << "the picture handed over before the wait";

  display().setCursorPosition(1, 1);
  EXPECT_EQ(notices, 1) << "a change nobody asked for";

  Seen shown = asFrontEnd();  // asks
  for (int column = 0; column < 10; ++column) display().setCursorPosition(2, column);
  EXPECT_EQ(notices, 2) << "ten changes after one request";

  // Taking the picture asks for no other: else the next would be handed
  // over at once and be a frame old when it is shown.
  std::thread([] {
    auto picture = std::make_unique<graphics::DisplaySnapshot>();
    display().snapshot(*picture);
  }).join();
  display().setCursorPosition(3, 3);
  EXPECT_EQ(notices, 2) << "a change after the snapshot alone";

  runtime::os::beforeWait();
  EXPECT_EQ(notices, 3) << "the rest before a wait";
  EXPECT_NE(asFrontEnd().version, shown.version);
}

// A front end that looks while a picture waits takes that one first; had
// it asked again, the next frame would be the picture handed over right
// after this one, a frame old when shown.
TEST_F(DisplayPublication, APictureWaitingIsTakenBeforeAnotherIsAsked) {
  drawUnseenPixel();
  std::uint32_t shown = asFrontEnd().version;  // asks
  display().setCursorPosition(1, 1);           // hands one over

  auto look = [](std::uint32_t onScreen) {
    std::uint32_t version = 0;
    std::thread([&] { version = display().versionSince(onScreen); }).join();
    return version;
  };
  std::uint32_t waiting = look(shown);
  EXPECT_NE(waiting, shown);
  display().setCursorPosition(2, 2);
  EXPECT_EQ(look(shown), waiting) << "a second picture handed over before the first was taken";

  EXPECT_EQ(look(waiting), waiting);  // nothing newer: asks
  display().setCursorPosition(3, 3);
  EXPECT_NE(look(waiting), waiting);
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
