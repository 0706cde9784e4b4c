/*
 * Draws the figure of the command line's answers without a screen and saves it as an indexed PNG.
 * The answers are checked first; then the drawing runs inside runProgram and copies the display
 * into a buffer that outlives the run. Only status 0 together with a finished drawing leads to a
 * file.
 */
#include "cli/snapshot.h"

#include <chrono>
#include <cstdio>
#include <memory>

#include "figure/drawing_limit.h"
#include "graphics/display_adapter.h"
#include "graphics/screen.h"
#include "platform/png/indexed_png.h"
#include "runtime/numbers.h"
#include "runtime/os_services.h"
#include "runtime/program_end.h"

namespace cli {

int writeSnapshot(const CommandLine& line) {
  // The caller must have set line.snapshot, since an empty optional is not tested for here.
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
  // A run may end with status 0 before the drawing is finished, and that still counts as a
  // failure.
  if (status != 0 || !drawn) return status != 0 ? status : 1;

  std::string reason =
      platform::png::writeIndexedPng(platform::png::graphicsPicture(*shown), request.scale, request.path);
  if (!reason.empty()) {
    std::fprintf(stderr, "lissajous: cannot write %s: %s\n", request.path.c_str(), reason.c_str());
    return 1;
  }
  return 0;
}

}  // namespace cli
