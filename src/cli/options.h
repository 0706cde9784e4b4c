// The command line: what the run is to do, read before any screen opens.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "figure/presets.h"
#include "platform/front_end.h"

namespace cli {

struct CommandLine {
  enum class Action { Run, Help, Version, Refuse };
  Action action = Action::Run;
  figure::PresetAnswers answers;
  platform::FrontEndChoice frontEnd = platform::FrontEndChoice::Automatic;
  // The terminal's picture asked for by name (sixel, kitty, braille,
  // blocks); empty for the terminal's own answer or LISSAJOUS_GRAPHICS.
  std::string graphics;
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
