// Runs the figure program with a scripted dialogue.
#pragma once

#include <string>

#include "figure/figure.h"
#include "support/program_fixture.h"

namespace figure_testing {

using testing_support::Action;
using testing_support::enter;
using testing_support::extended;
using testing_support::Idle;
using testing_support::key;
using testing_support::RunResult;

class FigureFixture : public testing_support::ProgramFixture {
 protected:
  // Answers the dialogue (ratio, phase, S and the period) and presses the
  // start key; the steps that follow run during the drawing, one poll per
  // segment.
  void scriptDialogue(const std::string& ratio, const std::string& phase, const std::string& period) {
    script({ratio, enter, phase, enter, "S", period, enter, key('x')});
  }
  figure::FigureState& st() { return figure::figureState(); }
};

}  // namespace figure_testing
