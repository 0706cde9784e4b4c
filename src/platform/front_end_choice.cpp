/*
 * Opens the one front end asked for, with no fallback to another: on failure the result is null.
 */
#include <cstdio>
#include <string>

#include "front_end_choice.h"

namespace platform {

std::unique_ptr<FrontEnd> openChosenFrontEnd(const FrontEndOptions& options) {
  std::unique_ptr<FrontEnd> frontEnd;
  switch (options.choice) {
    // Null without a message, on which runWithFrontEnd tries the window and the terminal itself.
    case FrontEndChoice::Automatic: break;
    case FrontEndChoice::Terminal: {
      std::string whyNot;
      frontEnd = openTerminalFrontEnd(options.graphics, &whyNot);
      // Filled in even on success, but printed only when nothing opened.
      if (whyNot.empty()) whyNot = "no terminal to show the screen";
      if (!frontEnd) std::fprintf(stderr, "lissajous: --terminal: %s\n", whyNot.c_str());
      break;
    }
    case FrontEndChoice::Window:
      frontEnd = openWindowFrontEnd();
      if (!frontEnd) std::fprintf(stderr, "lissajous: --window: %s\n", windowUnavailableReason().c_str());
      break;
    // Prints nothing here, as openForeignWindowFrontEnd writes its own line on failure.
    case FrontEndChoice::ForeignWindow: frontEnd = openForeignWindowFrontEnd(options.foreignWindow); break;
  }
  return frontEnd;
}

}  // namespace platform
