#include "cli/snapshot.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>

#include "console/layers.h"
#include "figure/drawing_limit.h"
#include "graphics/display_adapter.h"
#include "graphics/screen.h"
#include "platform/png/indexed_png.h"
#include "runtime/delay.h"
#include "runtime/numbers.h"
#include "runtime/os_services.h"
#include "runtime/program_end.h"

namespace cli {

namespace {

void startRun() {
  console::connectLayers();
  runtime::setFloatingPointEnvironment();
  runtime::recordStartState();
  graphics::adoptStartupMode();
}

}  // namespace

bool answersDrawAtOnce(const figure::PresetAnswers& answers, std::string& why) {
  if (!answers.automaticPeriod || !answers.frequencyRatio) return true;
  if (figure::closingCycles(*answers.frequencyRatio, figure::searchCycles) > 0) return true;
  why = "--auto: the figure does not close within 99 cycles; give --period";
  return false;
}

int writeSnapshot(const CommandLine& line) {
  const CommandLine::Snapshot& request = *line.snapshot;
  std::string why;
  if (!answersDrawAtOnce(line.answers, why)) {
    std::fprintf(stderr, "lissajous: %s\n", why.c_str());
    return refusedStatus;
  }
  figure::PresetAnswers answers = line.answers;
  // Nobody watches: the drawing runs without its waits.
  answers.startSpeed = 'U';
  figure::DrawingLimit limit;
  limit.cycles = request.cycles;
  limit.onePeriod = request.cycles == 0;

  auto shown = std::make_unique<graphics::DisplaySnapshot>();
  bool drawn = false;
  int status = runtime::runProgram([&] {
    startRun();
    figure::setPresetAnswers(answers);
    drawn = figure::drawFigureUntil(limit);
    if (drawn) graphics::display().snapshot(*shown);
  });
  std::string message = runtime::os::exitMessage();
  if (!message.empty()) std::fprintf(stderr, "lissajous: %s\n", message.c_str());
  if (status != 0 || !drawn) return status != 0 ? status : 1;

  std::string reason =
      platform::png::writeIndexedPng(platform::png::graphicsPicture(*shown), request.scale, request.path);
  if (!reason.empty()) {
    std::fprintf(stderr, "lissajous: cannot write %s: %s\n", request.path.c_str(), reason.c_str());
    return 1;
  }
  return 0;
}

void runDemo(const CommandLine& line) {
  startRun();
  std::mt19937 random(line.demo.seed ? *line.demo.seed : std::random_device{}());
  const std::int64_t seconds = line.demo.seconds;
  for (;;) {
    figure::setPresetAnswers(figure::randomFigure(random, line.answers));
    figure::DrawingLimit limit;
    limit.untilNanoseconds = runtime::os::steadyNanoseconds() + seconds * 1'000'000'000;
    figure::drawFigureUntil(limit);
  }
}

}  // namespace cli
