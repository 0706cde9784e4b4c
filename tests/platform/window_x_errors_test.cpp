#include <gtest/gtest.h>

#include "platform/window/x_errors.h"

// Last: Xlib's macros (None, Bool) would clash with names above.
#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace {

using platform::window::XTrouble;
namespace window = platform::window;

constexpr unsigned long ourWindow = 0x200002, otherWindow = 0x400001;

// The handler as Xlib calls it. Xlib's default one would print the error
// and end the process here.
class XErrors : public ::testing::Test {
 protected:
  void SetUp() override {
    window::resetXErrorsForTest();
    window::installXErrorHandler();
    handler_ = XSetErrorHandler(nullptr);
    XSetErrorHandler(handler_);
    ASSERT_NE(handler_, nullptr);
    window::watchXWindow(ourWindow);
  }
  void TearDown() override { window::resetXErrorsForTest(); }

  int refuse(int errorCode, int requestCode, unsigned long resource, int minorCode = 0) {
    XErrorEvent error{};
    error.type = 0;
    error.error_code = static_cast<unsigned char>(errorCode);
    error.request_code = static_cast<unsigned char>(requestCode);
    error.minor_code = static_cast<unsigned char>(minorCode);
    error.resourceid = resource;
    return handler_(nullptr, &error);
  }

  XErrorHandler handler_ = nullptr;
};

struct RefusalCase {
  const char* name;
  int errorCode, requestCode, minorCode;
  unsigned long resource;
  XTrouble expected;
};

TEST_F(XErrors, EachRefusalIsKeptAndTellsWhetherTheWindowWentWithoutEndingTheProcess) {
  constexpr int xInput = 131;  // an extension's major opcode, as SDL's XInput2 calls get
  // clang-format off
  const RefusalCase cases[] = {
    {"SDL's wake-up sent to a window just gone", BadWindow,   X_SendEvent,      0, ourWindow,   XTrouble::NoTrouble},
    {"an XInput2 call on the destroyed window",  BadWindow,   xInput,          55, ourWindow,   XTrouble::WindowDestroyed},
    {"the picture put into the destroyed window", BadDrawable, X_PutImage,      0, ourWindow,   XTrouble::WindowDestroyed},
    {"a window that is not ours",                BadWindow,   X_GetGeometry,    0, otherWindow, XTrouble::RequestRefused},
    {"the server out of memory",                 BadAlloc,    X_CreatePixmap,   0, ourWindow,   XTrouble::RequestRefused},
  };
  // clang-format on
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    window::resetXErrorsForTest();
    window::watchXWindow(ourWindow);
    EXPECT_EQ(refuse(c.errorCode, c.requestCode, c.resource, c.minorCode), 0);
    EXPECT_EQ(window::xTrouble(), c.expected);
    if (c.expected != XTrouble::NoTrouble) {
      EXPECT_EQ(window::firstXRefusal().errorCode, c.errorCode);
      EXPECT_EQ(window::firstXRefusal().requestCode, c.requestCode);
      EXPECT_EQ(window::firstXRefusal().minorCode, c.minorCode);
    }
  }
}

TEST_F(XErrors, TheFirstRefusalIsTheOneReported) {
  refuse(BadAlloc, X_CreatePixmap, 0);
  refuse(BadWindow, X_GetGeometry, ourWindow);
  EXPECT_EQ(window::xTrouble(), XTrouble::RequestRefused);
  EXPECT_EQ(window::firstXRefusal().errorCode, BadAlloc);
}

TEST_F(XErrors, TheWindowsDestroyNotifyNamesTheCauseOfAnEarlierRefusal) {
  refuse(BadMatch, X_ConfigureWindow, ourWindow);
  window::noteXWindowDestroyed(otherWindow);
  EXPECT_EQ(window::xTrouble(), XTrouble::RequestRefused);
  window::noteXWindowDestroyed(ourWindow);
  EXPECT_EQ(window::xTrouble(), XTrouble::WindowDestroyed);
}

TEST_F(XErrors, GivingTheWindowBackExpectsRefusals) {
  window::ignoreXErrors(true);
  refuse(BadWindow, X_DestroyWindow, ourWindow);
  window::noteXWindowDestroyed(ourWindow);
  EXPECT_EQ(window::xTrouble(), XTrouble::NoTrouble);
}

TEST_F(XErrors, OnAnotherClientsRootWindowOnlyTheRefusedSelectionIsTolerated) {
  window::tolerateXAccessErrors(true);
  refuse(BadAccess, X_ChangeWindowAttributes, ourWindow);
  EXPECT_EQ(window::xTrouble(), XTrouble::NoTrouble);
  refuse(BadWindow, X_GetGeometry, ourWindow);
  EXPECT_EQ(window::xTrouble(), XTrouble::WindowDestroyed);
  // The program's own window has no such neighbour: there it counts.
  window::resetXErrorsForTest();
  refuse(BadAccess, X_ChangeWindowAttributes, ourWindow);
  EXPECT_EQ(window::xTrouble(), XTrouble::RequestRefused);
}

}  // namespace
