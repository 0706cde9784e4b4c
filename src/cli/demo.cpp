/*
 * Prepares the run-time environment, tells beforehand whether an automatic period can be found,
 * and draws random figures one after another. runDemo calls startRun itself, then gives each
 * figure its own deadline; its loop has no exit of its own.
 */
#include <random>

#include "cli/snapshot.h"
#include "console/layers.h"
#include "figure/drawing_limit.h"
#include "graphics/screen.h"
#include "runtime/delay.h"
#include "runtime/numbers.h"
#include "runtime/program_end.h"

namespace cli {

void startRun() {
  console::connectLayers();
  runtime::setFloatingPointEnvironment();
  runtime::recordStartState();
  graphics::adoptStartupMode();
}

// Only an automatic period with a known ratio can be checked here; why is set only when the result
// is false.
bool answersDrawAtOnce(const figure::PresetAnswers& answers, std::string& why) {
  if (!answers.automaticPeriod || !answers.frequencyRatio) return true;
  if (figure::closingCycles(*answers.frequencyRatio, figure::searchCycles) > 0) return true;
  why = "--auto: the figure does not close within 99 cycles; give --period";
  return false;
}

void runDemo(const CommandLine& line) {
  startRun();
  std::mt19937 random(line.demo.seed ? *line.demo.seed : std::random_device{}());
  // 64 bits wide for the product below: 86400 seconds are 8.64E13 nanoseconds.
  const std::int64_t seconds = line.demo.seconds;
  figure::PresetAnswers base = line.answers;
  for (;;) {
    figure::setPresetAnswers(figure::randomFigure(random, base));
    figure::DrawingLimit limit;
    limit.untilNanoseconds = runtime::os::steadyNanoseconds() + seconds * 1'000'000'000;
    figure::drawFigureUntil(limit);
    // A speed key pressed in the program's own window holds for the next.
    base.startSpeed = figure::speedKeyInForce();
  }
}

}  // namespace cli
