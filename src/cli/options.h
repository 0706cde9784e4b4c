// The command line: what the run is to do, read before any screen opens.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "figure/presets.h"
#include "platform/foreign_window.h"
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

  // --snapshot: the picture written to a file, with no screen at all.
  struct Snapshot {
    std::string path;
    std::int32_t cycles = 0;  // 0: one colour period
    int scale = 1;
  };
  std::optional<Snapshot> snapshot;

  // A screen saver: frontEnd.choice is then ForeignWindow and
  // frontEnd.foreignWindow the window to draw into; with --screensaver alone
  // the saver's variable names it.
  bool screensaver = false;
  bool windowNamed = false;  // --window-id or --root
  // --demo (the default in another's window without answers): a new
  // figure every `seconds`.
  struct Demo {
    bool on = false;
    std::int32_t seconds = 30;
    std::optional<std::uint32_t> seed;
  };
  Demo demo;
};

// The arguments after the program's name.
CommandLine parseCommandLine(std::span<const std::string_view> arguments);

std::string helpText();
std::string versionText();

// Exit statuses of a run that did not start.
inline constexpr int refusedStatus = 2;

// The window of --screensaver without --window-id or --root: the variable
// xscreensaver sets for its hacks (null when unset). With --root the
// variable, when set, is the saver's own root window, as for every hack.
// Refuse when the variable is needed and missing or bad.
void takeSaverWindow(CommandLine& line, const char* xscreensaverWindow);

}  // namespace cli
