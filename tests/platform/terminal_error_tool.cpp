// The drawing of a figure ended by a run-time error stop, in the terminal
// front end, for the end-to-end tests of an error stop while a picture is
// on the screen: the program's own start-up and drawing loop, with settings
// that the dialogue refuses (a ratio of -0.25 from a phase of 360), so that
// after four horizontal cycles the vertical phase leaves the sine table and
// the run stops with "Illegal function call", the figure drawn so far still
// on the screen during the key wait.
//
// With `uncaught` or `abort`, the run ends by a fault instead, after the
// title screen and a key: an exception that nothing catches, or an abort
// with a report of its own on standard error (as a failed assertion's).
//
//   terminal_error_tool [uncaught | abort]
//   (LISSAJOUS_GRAPHICS picks the picture, as for the program)
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "console/layers.h"
#include "figure/figure.h"
#include "graphics/screen.h"
#include "platform/front_end_choice.h"
#include "runtime/numbers.h"
#include "runtime/os_services.h"
#include "runtime/program_end.h"

int main(int argc, char** argv) {
  const std::string_view fault = argc > 1 ? argv[1] : "";
  platform::FrontEndOptions terminal;
  terminal.choice = platform::FrontEndChoice::Terminal;
  terminal.graphics = platform::parseGraphicsOverride(std::getenv("LISSAJOUS_GRAPHICS"), nullptr);
  return platform::runWithFrontEnd(
      [fault] {
        console::connectLayers();
        runtime::setFloatingPointEnvironment();
        runtime::recordStartState();
        graphics::adoptStartupMode();
        if (!fault.empty()) {
          figure::showTitleScreen();
          runtime::os::flushAndWaitKey();
          if (fault == "uncaught") throw std::runtime_error("a fault that nothing catches");
          std::fputs("terminal_error_tool: the program's own check failed\n", stderr);
          std::abort();
        }
        figure::FigureState& st = figure::figureState();
        st.settings = figure::FigureSettings{-0.25f, 360.0f, 32767};
        figure::buildSineTable();
        figure::drawFigures();
      },
      terminal);
}
