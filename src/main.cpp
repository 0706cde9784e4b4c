#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "cli/snapshot.h"
#include "figure/figure.h"
#include "platform/front_end_choice.h"

namespace {

// The program thread: the start-up steps, then the figure program.
void startProgram() {
  cli::startRun();
  figure::runFigureProgram();
}

// The help or the version on standard output; a write that fails says why.
int printText(const std::string& text, const char* what) {
  std::fputs(text.c_str(), stdout);
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  std::fprintf(stderr, "lissajous: cannot write the %s: %s\n", what, std::strerror(errno));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  cli::CommandLine line = cli::parseCommandLine(arguments);
  cli::takeSaverWindow(line, std::getenv("XSCREENSAVER_WINDOW"));
  switch (line.action) {
    case cli::CommandLine::Action::Help: return printText(cli::helpText(), "help");
    case cli::CommandLine::Action::Version: return printText(cli::versionText(), "version");
    case cli::CommandLine::Action::Refuse:
      std::fprintf(stderr, "lissajous: %s\n", line.error.c_str());
      return cli::refusedStatus;
    case cli::CommandLine::Action::Run: break;
  }
  if (line.snapshot) return cli::writeSnapshot(line);
  // No keys reach the program in another's window: nothing may be asked.
  if (std::string why; !cli::answersDrawAtOnce(line.answers, why)) {
    if (line.frontEnd.choice == platform::FrontEndChoice::ForeignWindow) {
      std::fprintf(stderr, "lissajous: %s\n", why.c_str());
      return cli::refusedStatus;
    }
  }
  platform::FrontEndOptions frontEnd = line.frontEnd;
  // The option is the variable's long form, and overrides it.
  if (!frontEnd.graphics) {
    std::string badGraphics;
    frontEnd.graphics = platform::parseGraphicsOverride(std::getenv("LISSAJOUS_GRAPHICS"), &badGraphics);
    if (!badGraphics.empty()) {
      std::fprintf(stderr, "lissajous: %s\n", badGraphics.c_str());
      return cli::refusedStatus;
    }
  }
  figure::setPresetAnswers(line.answers);
  if (line.demo.on) return platform::runWithFrontEnd([&line] { cli::runDemo(line); }, frontEnd);
  return platform::runWithFrontEnd(&startProgram, frontEnd);
}
