#include <cstdio>

#include "front_end.h"

namespace platform {

std::unique_ptr<FrontEnd> openFrontEnd(FrontEndChoice choice) {
  std::unique_ptr<FrontEnd> frontEnd;
  switch (choice) {
    case FrontEndChoice::Automatic:
      frontEnd = openWindowFrontEnd();
      if (!frontEnd) frontEnd = openTerminalFrontEnd();
      if (!frontEnd) std::fputs("lissajous: needs a terminal or a graphical display to show its screen\n", stderr);
      break;
    // Asked for by name: no other front end in its place, and the reason.
    case FrontEndChoice::Terminal:
      frontEnd = openTerminalFrontEnd();
      if (!frontEnd) std::fprintf(stderr, "lissajous: --terminal: %s\n", terminalUnavailableReason().c_str());
      break;
    case FrontEndChoice::Window:
      frontEnd = openWindowFrontEnd();
      if (!frontEnd) std::fprintf(stderr, "lissajous: --window: %s\n", windowUnavailableReason().c_str());
      break;
  }
  return frontEnd;
}

}  // namespace platform
