// The X server's refusals of the window's requests. Xlib's default handler
// answers each with exit(), on the front end's thread while the program
// thread still runs; ours keeps the first one, and the front end ends the
// run through the program's own end. Free of Xlib's types, for the tests.
#pragma once

#include <string>

namespace platform::window {

enum class XTrouble {
  NoTrouble,
  WindowDestroyed,  // another client destroyed the window
  RequestRefused,   // any other error
};

struct XRefusal {
  int errorCode = 0;
  int requestCode = 0;
  int minorCode = 0;
  unsigned long resource = 0;
};

// Puts the handler in place, before SDL opens its connection (SDL keeps the
// handler it finds and passes errors on to it). Once is enough.
void installXErrorHandler();
// The window whose loss ends the run; errors about it mean it is gone.
void watchXWindow(unsigned long window);
// The window's own DestroyNotify.
void noteXWindowDestroyed(unsigned long window);
// While the window is given back, errors about what is gone are expected.
void ignoreXErrors(bool ignore);
// In the root window another client (a window manager) may already take
// what SDL asks to be sent: BadAccess then means nothing.
void tolerateXAccessErrors(bool tolerate);

XTrouble xTrouble();
// The first refusal that was kept.
XRefusal firstXRefusal();
// Forgets the trouble seen, the watched window, and ignoring, for the tests.
void resetXErrorsForTest();

}  // namespace platform::window
