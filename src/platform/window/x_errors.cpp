#include "x_errors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <atomic>

namespace platform::window {

namespace {

// Xlib calls the handler on the thread whose request failed, the front
// end's; the atomics are for the tests and for what may come.
std::atomic<XTrouble> trouble{XTrouble::NoTrouble};
std::atomic<unsigned long> watched{0};
std::atomic<bool> ignoring{false};
std::atomic<bool> toleratingAccess{false};
XRefusal first{};
bool installed = false;

int onXError(Display*, XErrorEvent* error) {
  // SDL wakes its event wait by sending an event to the window from another
  // connection; one that arrives just after the window went (closing, or a
  // renderer remaking it) fails with BadWindow, and means nothing.
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  if (ignoring.load() || trouble.load() != XTrouble::NoTrouble) return 0;
  if (error->error_code == BadAccess && toleratingAccess.load()) return 0;
  first = XRefusal{error->error_code, error->request_code, error->minor_code, error->resourceid};
  const unsigned long window = watched.load();
  const bool aboutWindow = window != 0 && error->resourceid == window &&
                           (error->error_code == BadWindow || error->error_code == BadDrawable);
  trouble.store(aboutWindow ? XTrouble::WindowDestroyed : XTrouble::RequestRefused);
  return 0;
}

}  // namespace

void installXErrorHandler() {
  if (installed) return;
  installed = true;
  XSetErrorHandler(onXError);
}

void watchXWindow(unsigned long window) { watched.store(window); }

void noteXWindowDestroyed(unsigned long window) {
  if (window == 0 || window != watched.load() || ignoring.load()) return;
  // What an error said first is replaced: its cause is known now.
  trouble.store(XTrouble::WindowDestroyed);
}

void ignoreXErrors(bool ignore) { ignoring.store(ignore); }

void tolerateXAccessErrors(bool tolerate) { toleratingAccess.store(tolerate); }

XTrouble xTrouble() { return trouble.load(); }

XRefusal firstXRefusal() { return first; }

void resetXErrorsForTest() {
  trouble.store(XTrouble::NoTrouble);
  watched.store(0);
  ignoring.store(false);
  toleratingAccess.store(false);
  first = {};
}

}  // namespace platform::window
