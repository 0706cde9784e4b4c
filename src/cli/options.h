// The command line: what the run is to do, read before any screen opens.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "figure/presets.h"
#include "platform/front_end_options.h"

namespace cli {

struct CommandLine {
  enum class Action { Run, Help, Version, Refuse };
  Action action = Action::Run;
  figure::PresetAnswers answers;
  // The front end asked for, and the terminal's picture asked for by name
  // (none: the terminal's own answer, or LISSAJOUS_GRAPHICS).
  platform::FrontEndOptions frontEnd;
  // For Refuse: the line for standard error, without the program's name.
  std::string error;
};

// The arguments after the program's name.
CommandLine parseCommandLine(std::span<const std::string_view> arguments);

std::string helpText();
std::string versionText();

// Exit statuses of a run that did not start.
inline constexpr int refusedStatus = 2;

}  // namespace cli
