#include "console/layers.h"
#include "figure/figure.h"
#include "graphics/screen.h"
#include "platform/front_end.h"
#include "runtime/numbers.h"
#include "runtime/program_end.h"

namespace {

// The program thread: the start-up steps, then the figure program.
void startProgram() {
  console::connectLayers();
  runtime::setFloatingPointEnvironment();
  runtime::recordStartState();
  graphics::adoptStartupMode();
  figure::runFigureProgram();
}

}  // namespace

int main() { return platform::runWithFrontEnd(&startProgram); }
