// The drawing of a figure ended by a run-time error stop, in the terminal
// front end, for the end-to-end tests of an error stop while a picture is
// on the screen: the program's own start-up and drawing loop, with settings
// that the dialogue refuses (a ratio of -0.25 from a phase of 360), so that
// after four horizontal cycles the vertical phase leaves the sine table and
// the run stops with "Illegal function call", the figure drawn so far still
// on the screen during the key wait.
//
//   terminal_error_tool    (LISSAJOUS_GRAPHICS picks the picture, as for the program)
#include <cstdlib>

#include "console/layers.h"
#include "figure/figure.h"
#include "graphics/screen.h"
#include "platform/front_end_choice.h"
#include "runtime/numbers.h"
#include "runtime/program_end.h"

int main() {
  return platform::runWithFrontEnd(
      [] {
        console::connectLayers();
        runtime::setFloatingPointEnvironment();
        runtime::recordStartState();
        graphics::adoptStartupMode();
        figure::FigureState& st = figure::figureState();
        st.settings = figure::FigureSettings{-0.25f, 360.0f, 32767};
        figure::buildSineTable();
        figure::drawFigures();
      },
      {platform::FrontEndChoice::Terminal,
       platform::parseGraphicsOverride(std::getenv("LISSAJOUS_GRAPHICS"), nullptr)});
}
