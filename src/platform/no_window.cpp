#include <cstdio>

#include "front_end_choice.h"

namespace platform {
// Built without the window front end.
std::unique_ptr<FrontEnd> openWindowFrontEnd() { return nullptr; }
std::string windowUnavailableReason() { return "this build has no window front end"; }
std::unique_ptr<FrontEnd> openForeignWindowFrontEnd(const ForeignWindow&) {
  std::fputs("lissajous: this build cannot draw into another window (it has no window front end)\n", stderr);
  return nullptr;
}
}  // namespace platform
