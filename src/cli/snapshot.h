// The program's runs that need no dialogue: the picture written to a file
// (--snapshot) and the screen saver's sequence of figures (--demo).
#pragma once

#include "cli/options.h"

namespace cli {

// Draws the figure of the command line's answers at full speed into the
// display model, with no screen, and writes the picture. Returns the exit
// status: 0, 1 (not written, the reason on standard error) or 2 (the period
// search gave up).
int writeSnapshot(const CommandLine& line);

// Whether the answers make a figure without asking anything: false (with
// the line for standard error) when --auto's search would give up.
bool answersDrawAtOnce(const figure::PresetAnswers& answers, std::string& why);

// The program thread's body for --demo: a new figure every few seconds
// until the run ends.
void runDemo(const CommandLine& line);

// The start-up steps of a run, before the figure program's first step.
void startRun();

}  // namespace cli
