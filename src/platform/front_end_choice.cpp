#include <cstdio>
#include <string>

#include "foreign_window.h"
#include "front_end.h"

namespace platform {

std::unique_ptr<FrontEnd> openChosenFrontEnd(FrontEndChoice choice) {
  std::unique_ptr<FrontEnd> frontEnd;
  switch (choice) {
    case FrontEndChoice::Automatic: break;
    case FrontEndChoice::Terminal: {
      std::string whyNot;
      frontEnd = openTerminalFrontEnd(&whyNot);
      if (whyNot.empty()) whyNot = "no terminal to show the screen";
      if (!frontEnd) std::fprintf(stderr, "lissajous: --terminal: %s\n", whyNot.c_str());
      break;
    }
    case FrontEndChoice::Window:
      frontEnd = openWindowFrontEnd();
      if (!frontEnd) std::fprintf(stderr, "lissajous: --window: %s\n", windowUnavailableReason().c_str());
      break;
    case FrontEndChoice::ForeignWindow: frontEnd = openForeignWindowFrontEnd(foreignWindow()); break;
  }
  return frontEnd;
}

}  // namespace platform
