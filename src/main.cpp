#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "cli/snapshot.h"
#include "console/layers.h"
#include "figure/figure.h"
#include "graphics/screen.h"
#include "platform/foreign_window.h"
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

int main(int argc, char** argv) {
  std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  cli::CommandLine line = cli::parseCommandLine(arguments);
  cli::takeSaverWindow(line, std::getenv("XSCREENSAVER_WINDOW"));
  switch (line.action) {
    case cli::CommandLine::Action::Help:
      std::fputs(cli::helpText().c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case cli::CommandLine::Action::Version:
      std::fputs(cli::versionText().c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case cli::CommandLine::Action::Refuse:
      std::fprintf(stderr, "lissajous: %s\n", line.error.c_str());
      return cli::refusedStatus;
    case cli::CommandLine::Action::Run: break;
  }
  // The option is the variable's long form: the terminal reads one place.
  if (!line.graphics.empty()) setenv("LISSAJOUS_GRAPHICS", line.graphics.c_str(), 1);
  if (line.snapshot) return cli::writeSnapshot(line);
  // No keys reach the program in another's window: nothing may be asked.
  if (std::string why; !cli::answersDrawAtOnce(line.answers, why)) {
    if (line.frontEnd == platform::FrontEndChoice::ForeignWindow) {
      std::fprintf(stderr, "lissajous: %s\n", why.c_str());
      return cli::refusedStatus;
    }
  }
  platform::setForeignWindow(line.foreignWindow);
  figure::setPresetAnswers(line.answers);
  if (line.demo.on) return platform::runWithFrontEnd([&line] { cli::runDemo(line); }, line.frontEnd);
  return platform::runWithFrontEnd(&startProgram, line.frontEnd);
}
