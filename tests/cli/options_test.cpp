#include "cli/options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using cli::CommandLine;
using platform::FrontEndChoice;
using Action = CommandLine::Action;

CommandLine parse(const std::vector<std::string_view>& arguments) { return cli::parseCommandLine(arguments); }

// A command line that runs, and what it hands the program.
struct RunCase {
  std::vector<std::string_view> arguments;
  FrontEndChoice frontEnd = FrontEndChoice::Automatic;
  std::optional<float> ratio{}, phase{};
  std::optional<int> period{};
  bool automatic = false;
  char speed = 'M';
  std::optional<platform::TerminalGraphics> graphics{};
};

TEST(CommandLine, RunsWithTheGivenAnswers) {
  using F = FrontEndChoice;
  const std::vector<RunCase> cases = {
      {.arguments = {}},
      {.arguments = {"--window"}, .frontEnd = F::Window},
      {.arguments = {"--terminal"}, .frontEnd = F::Terminal},
      {.arguments = {"--ratio", "1.5", "--phase", "90", "--period", "2"}, .ratio = 1.5f, .phase = 90.0f, .period = 2},
      {.arguments = {"--ratio=1.5", "--phase=90", "--auto"}, .ratio = 1.5f, .phase = 90.0f, .automatic = true},
      // The number forms of a typed entry, range ends included.
      {.arguments = {"--ratio", "&H1F", "--phase", "&17"}, .ratio = 31.0f, .phase = 15.0f},
      {.arguments = {"--ratio", ".5", "--phase", "360"}, .ratio = 0.5f, .phase = 360.0f},
      {.arguments = {"--ratio", "3.6E2", "--phase", " 0 "}, .ratio = 360.0f, .phase = 0.0f},
      {.arguments = {"--period", "32767"}, .period = 32767},
      {.arguments = {"--period", "1"}, .period = 1},
      // A period is read as a whole number, as the dialogue reads it.
      {.arguments = {"--period", "2.6"}, .period = 3},
      // The single nearest 0.1, as typed.
      {.arguments = {"--ratio", "0.1"}, .ratio = 0.1f},
      {.arguments = {"--speed", "U"}, .speed = 'U'},
      {.arguments = {"--speed=s"}, .speed = 'S'},
      // Unambiguous prefixes; the last of a repeated option counts.
      {.arguments = {"--rat", "2", "--ph=3", "--w", "--sp", "f"},
       .frontEnd = F::Window,
       .ratio = 2.0f,
       .phase = 3.0f,
       .speed = 'F'},
      {.arguments = {"--ratio", "1", "--ratio", "2"}, .ratio = 2.0f},
      // A value that looks like an option is still the value.
      {.arguments = {"--ratio", "-0"}, .ratio = 0.0f},
      {.arguments = {"--auto", "--"}, .automatic = true},
      {.arguments = {"--graphics", "sixel"}, .graphics = platform::TerminalGraphics::Sixel},
      {.arguments = {"--graph=blocks"}, .graphics = platform::TerminalGraphics::Blocks},
  };
  for (const RunCase& c : cases) {
    std::string name;
    for (auto a : c.arguments) name += std::string(a) + " ";
    SCOPED_TRACE(name);
    CommandLine line = parse(c.arguments);
    ASSERT_EQ(line.action, Action::Run) << line.error;
    EXPECT_EQ(line.frontEnd.choice, c.frontEnd);
    EXPECT_EQ(line.answers.frequencyRatio, c.ratio);
    EXPECT_EQ(line.answers.initialPhase, c.phase);
    EXPECT_EQ(line.answers.colorCyclePeriod ? std::optional<int>(*line.answers.colorCyclePeriod) : std::nullopt,
              c.period);
    EXPECT_EQ(line.answers.automaticPeriod, c.automatic);
    EXPECT_EQ(line.answers.startSpeed, c.speed);
    EXPECT_EQ(line.frontEnd.graphics, c.graphics);
    EXPECT_TRUE(line.error.empty());
  }
}

TEST(CommandLine, NoOptionsLeaveEveryAnswerToTheDialogue) {
  CommandLine line = parse({});
  EXPECT_FALSE(line.answers.frequencyRatio || line.answers.initialPhase || line.answers.periodGiven());
  EXPECT_FALSE(line.answers.complete());
}

TEST(CommandLine, HelpAndVersionStopAtOnce) {
  const std::vector<std::pair<std::vector<std::string_view>, Action>> cases = {
      {{"--help"}, Action::Help},
      {{"-h"}, Action::Help},
      {{"--he"}, Action::Help},
      {{"--version"}, Action::Version},
      {{"-V"}, Action::Version},
      // Read in order: what comes after is not looked at.
      {{"--ratio", "1", "--help", "--bogus"}, Action::Help},
      {{"--version", "--ratio", "999"}, Action::Version},
  };
  for (const auto& [arguments, action] : cases) {
    SCOPED_TRACE(std::string(arguments.front()));
    EXPECT_EQ(parse(arguments).action, action);
  }
}

TEST(CommandLine, RefusesWithOneLine) {
  const std::vector<std::pair<std::vector<std::string_view>, std::string>> cases = {
      // Values: the dialogue's own range texts.
      {{"--ratio", "400"}, "--ratio 400: Enter a number from 0 to 360"},
      {{"--ratio=-1"}, "--ratio -1: Enter a number from 0 to 360"},
      {{"--phase", "360.1"}, "--phase 360.1: Enter a number from 0 to 360"},
      {{"--period", "0"}, "--period 0: Enter a whole number from 1 to 32767"},
      {{"--period", "-3"}, "--period -3: Enter a whole number from 1 to 32767"},
      {{"--period", "40000"}, "--period 40000: Overflow"},
      {{"--ratio", "1E40"}, "--ratio 1E40: Overflow"},
      {{"--ratio", "1.5x"}, "--ratio 1.5x: not a number: Enter a number from 0 to 360"},
      {{"--ratio", "--phase"}, "--ratio --phase: not a number: Enter a number from 0 to 360"},
      {{"--speed", "E"}, "--speed E: Enter one of U, F, M or S"},
      {{"--speed", "UF"}, "--speed UF: Enter one of U, F, M or S"},
      {{"--graphics", "png"}, "--graphics png: Enter one of sixel, kitty, braille or blocks"},
      // Options.
      {{"--bogus"}, "unknown option '--bogus' (see 'lissajous --help')"},
      {{"-x"}, "unknown option '-x' (see 'lissajous --help')"},
      {{"--p", "1"}, "ambiguous option '--p' (see 'lissajous --help')"},
      {{"--ratio"}, "option '--ratio' needs a value (see 'lissajous --help')"},
      {{"--phase="}, "option '--phase' needs a value (see 'lissajous --help')"},
      {{"--period", " "}, "option '--period' needs a value (see 'lissajous --help')"},
      {{"--auto=yes"}, "option '--auto' takes no value (see 'lissajous --help')"},
      {{"extra"}, "unexpected argument 'extra' (see 'lissajous --help')"},
      {{"--", "--ratio"}, "unexpected argument '--ratio' (see 'lissajous --help')"},
      {{"--window", "--terminal"}, "--terminal and --window exclude each other (see 'lissajous --help')"},
      {{"--auto", "--period", "3"}, "--period and --auto exclude each other (see 'lissajous --help')"},
  };
  for (const auto& [arguments, error] : cases) {
    SCOPED_TRACE(error);
    CommandLine line = parse(arguments);
    EXPECT_EQ(line.action, Action::Refuse);
    EXPECT_EQ(line.error, error);
    EXPECT_EQ(line.error.find('\n'), std::string::npos);
  }
}

TEST(CommandLine, HelpNamesEveryOptionAndVersionTheProject) {
  const std::string help = cli::helpText();
  for (const char* option : {"--window", "--terminal", "--ratio", "--phase", "--period", "--auto", "--speed",
                             "--graphics", "--help", "--version", "Exit status"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
  EXPECT_EQ(cli::versionText(), "lissajous " LISSAJOUS_TEST_VERSION "\n");
}

}  // namespace
