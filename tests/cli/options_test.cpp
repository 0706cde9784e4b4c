/*
 * Checks how a list of arguments becomes a CommandLine: an action (run, help, version or refuse),
 * the answers for the program, the front end choice, and the snapshot and demo settings. Most
 * tests are tables whose rows go through parse and are compared field by field, with a
 * SCOPED_TRACE naming the row that failed. The screen saver rows take a second step,
 * takeSaverWindow, which brings in the window named by XSCREENSAVER_WINDOW. Refusals are compared
 * as whole texts, so a change of wording in the parser needs the same change here.
 */
#include "cli/options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using cli::CommandLine;
using platform::FrontEndChoice;
using Action = CommandLine::Action;

// Lets a test pass a braced list of literals; the views point into those literals, which outlive
// the call.
CommandLine parse(const std::vector<std::string_view>& arguments) { return cli::parseCommandLine(arguments); }

// A command line that runs, and what it hands the program.
struct RunCase {
  std::vector<std::string_view> arguments;
  // The defaults from here on are what an empty command line must give, so a row names only the
  // fields that its options change, and the fields it leaves out are checked as well.
  FrontEndChoice frontEnd = FrontEndChoice::Automatic;
  std::optional<float> ratio{}, phase{};
  std::optional<int> period{};
  bool automatic = false;
  char speed = 'M';
  std::optional<platform::TerminalGraphics> graphics{};
};

TEST(CommandLine, RunsWithTheGivenAnswers) {
  using F = FrontEndChoice;
  // &H1F is hexadecimal, 1 * 16 + 15 = 31, and &17 is octal, 1 * 8 + 7 = 15. A period of 2.6 must
  // be rounded to 3, not cut to 2. The prefix row uses --ph because --p alone would fit both
  // --phase and --period, which the refusal table covers. -0 matches 0.0f because the two zeros
  // compare equal. A closing -- with nothing after it is accepted.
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
      {.arguments = {"--rat", "2", "--ph=3", "--te", "--sp", "f"},
       .frontEnd = F::Terminal,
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
    // An assertion, since the fields of a refused line mean nothing: it leaves the whole test at
    // the first such row, and the parser's own message says why.
    ASSERT_EQ(line.action, Action::Run) << line.error;
    EXPECT_EQ(line.frontEnd.choice, c.frontEnd);
    // Compares optionals, so an answer that was not given must be absent, not zero. The values
    // must match exactly, without a tolerance: 0.1 has to arrive as the very single that 0.1f is.
    EXPECT_EQ(line.answers.frequencyRatio, c.ratio);
    EXPECT_EQ(line.answers.initialPhase, c.phase);
    // The stored period is turned into an optional int to match the type in the row, and an absent
    // one stays absent.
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
  // The optionals are tested for presence, not for their value: a ratio of 0 would count as given
  // here.
  EXPECT_FALSE(line.answers.frequencyRatio || line.answers.initialPhase || line.answers.periodGiven());
  EXPECT_FALSE(line.answers.complete());
}

TEST(CommandLine, HelpAndVersionStopAtOnce) {
  // The last two rows put an unknown option and an out-of-range ratio after the deciding option.
  // Either would be refused if the parser read on, so they show that it stops there.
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
  // A bad value is reported as option, value and reason, with the = form written like the spaced
  // one: --ratio=-1 gives "--ratio -1". Wrong use of options ends in the pointer to --help
  // instead. A period of 0 or -3 gets the range text, but 40000, beyond the 16-bit limit of 32767,
  // is an overflow, as is 1E40, beyond the largest single of about 3.4E38. "--ratio --phase" fails
  // as a number because the argument after an option is taken as its value. The seed 4294967296 is
  // 2^32, one more than the largest accepted.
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
      // --window-id made --w and --window- ambiguous.
      {{"--w"}, "ambiguous option '--w' (see 'lissajous --help')"},
      // The picture and the screen saver ask nothing.
      {{"--snapshot", "a.png", "--ratio", "1", "--phase", "0"},
       "--snapshot needs --ratio, --phase and --period or --auto (see 'lissajous --help')"},
      {{"--snapshot=a.png", "--ratio=1", "--phase=0", "--auto", "--window"},
       "--snapshot shows no screen: it excludes the front end and screen saver options (see 'lissajous --help')"},
      {{"--cycles", "3"}, "--cycles goes with --snapshot (see 'lissajous --help')"},
      {{"--scale", "2", "--ratio", "1"}, "--scale goes with --snapshot (see 'lissajous --help')"},
      {{"--snapshot=a.png", "--scale=17"}, "--scale 17: Enter a whole number from 1 to 16"},
      {{"--snapshot=a.png", "--cycles=0"}, "--cycles 0: Enter a whole number from 1 to 1000000"},
      {{"--window-id", "0"}, "--window-id 0: Enter a window id, decimal or 0x hexadecimal"},
      {{"--window-id", "0xZZ"}, "--window-id 0xZZ: Enter a window id, decimal or 0x hexadecimal"},
      {{"--window-id", "-5"}, "--window-id -5: Enter a window id, decimal or 0x hexadecimal"},
      {{"--root", "--window-id", "5"}, "--root and --window-id exclude each other (see 'lissajous --help')"},
      {{"--root", "--window"}, "--window and --terminal do not go with another's window (see 'lissajous --help')"},
      {{"--root", "--ratio", "2"},
       "in another's window give --ratio, --phase and --period or --auto, or none of them for --demo (see 'lissajous "
       "--help')"},
      {{"--demo", "--ratio", "2"},
       "--demo chooses its own figures: it excludes --ratio, --phase, --period and --auto (see 'lissajous --help')"},
      {{"--seed", "4"}, "--seed goes with --demo (see 'lissajous --help')"},
      {{"--demo-seconds", "4", "--ratio=1", "--phase=1", "--auto"},
       "--demo-seconds goes with --demo (see 'lissajous --help')"},
      {{"--demo", "--seed", "4294967296"}, "--seed 4294967296: Enter a whole number from 0 to 4294967295"},
      {{"--demo", "--demo-seconds", "0"}, "--demo-seconds 0: Enter a whole number of seconds from 1 to 86400"},
  };
  for (const auto& [arguments, error] : cases) {
    SCOPED_TRACE(error);
    CommandLine line = parse(arguments);
    // Expectations rather than assertions, so that one wrong row does not hide the rows after it.
    EXPECT_EQ(line.action, Action::Refuse);
    EXPECT_EQ(line.error, error);
    // Holds the rule the test is named for by itself: a line break written into both the parser's
    // text and the row would still fail.
    EXPECT_EQ(line.error.find('\n'), std::string::npos);
  }
}

TEST(CommandLine, SnapshotTakesTheAnswersCyclesAndScale) {
  // Here --auto stands in for the period: with ratio and phase it makes the answers complete,
  // which a snapshot needs because it cannot ask for them.
  CommandLine line = parse({"--snapshot", "out.png", "--ratio", "1.5", "--phase", "90", "--auto", "--cycles", "7",
                            "--scale", "3", "--no-status"});
  ASSERT_EQ(line.action, Action::Run) << line.error;
  // Must stop the test when there is no snapshot, because the lines below reach through it.
  ASSERT_TRUE(line.snapshot);
  EXPECT_EQ(line.snapshot->path, "out.png");
  EXPECT_EQ(line.snapshot->cycles, 7);
  EXPECT_EQ(line.snapshot->scale, 3);
  EXPECT_TRUE(line.answers.complete());
  EXPECT_FALSE(line.answers.showStatusRows);
  // Given before the path, and left out: one colour period at the own size.
  line = parse({"--scale=2", "--ratio=1", "--phase=0", "--period=4", "--snapshot=b.png"});
  ASSERT_EQ(line.action, Action::Run) << line.error;
  EXPECT_EQ(line.snapshot->scale, 2);
  // Zero is what stands for "no --cycles given". It cannot be confused with a typed value, since
  // --cycles=0 is refused.
  EXPECT_EQ(line.snapshot->cycles, 0);
}

// What a screen saver's command line hands the front end and the program.
struct SaverCase {
  std::vector<std::string_view> arguments;
  // Handed straight to takeSaverWindow, so the test leaves the environment of the process alone.
  // Null stands for a variable that is not set.
  const char* variable = nullptr;  // XSCREENSAVER_WINDOW
  bool root = false;
  std::uint64_t id = 0;
  bool demo = false;
  // Empty for a row that must run; otherwise the whole refusal, and the fields above are not
  // looked at.
  std::string error{};
};

TEST(CommandLine, ScreenSaverWindowsAndTheDemo) {
  // Without the variable --root means the root window; with it, the named window and no root. An
  // explicit --window-id wins over the variable: 0x2a is 2 * 16 + 10 = 42, not 77. The decimal
  // 4194311 is the same id as 0x400007, 4194304 + 7. The demo is on just where no figure was
  // given. --screensaver has no root window to fall back on, so an unset variable is refused.
  const std::vector<SaverCase> cases = {
      {.arguments = {"--root"}, .root = true, .demo = true},
      {.arguments = {"-root"}, .root = true, .demo = true},
      // Every hack's --root means the saver's own window when it names one.
      {.arguments = {"-root"}, .variable = "0x400007", .id = 0x400007, .demo = true},
      {.arguments = {"--window-id", "0x2a"}, .variable = "77", .id = 42, .demo = true},
      {.arguments = {"-window-id", "4194311", "--ratio=1.5", "--phase=90", "--period=2"}, .id = 4194311},
      {.arguments = {"--screensaver", "--ratio=1.5", "--phase=90", "--auto"}, .variable = "0x400007", .id = 0x400007},
      {.arguments = {"--screensaver"},
       .error = "--screensaver: XSCREENSAVER_WINDOW is not set; name the window with --window-id or --root"},
      {.arguments = {"--screensaver"}, .variable = "window", .error = "XSCREENSAVER_WINDOW=window: not a window id"},
  };
  for (const SaverCase& c : cases) {
    std::string name;
    for (auto a : c.arguments) name += std::string(a) + " ";
    SCOPED_TRACE(name + (c.variable ? c.variable : "(unset)"));
    CommandLine line = parse(c.arguments);
    // Parsing sees the arguments alone, so whatever depends on the variable, refusals included, is
    // settled here. The checks below therefore look at the line after both steps.
    cli::takeSaverWindow(line, c.variable);
    if (!c.error.empty()) {
      EXPECT_EQ(line.action, Action::Refuse);
      EXPECT_EQ(line.error, c.error);
      continue;
    }
    ASSERT_EQ(line.action, Action::Run) << line.error;
    EXPECT_EQ(line.frontEnd.choice, FrontEndChoice::ForeignWindow);
    EXPECT_EQ(line.frontEnd.foreignWindow.root, c.root);
    EXPECT_EQ(line.frontEnd.foreignWindow.id, c.id);
    EXPECT_EQ(line.demo.on, c.demo);
  }
  // The demo in the program's own window, and its own settings.
  CommandLine line = parse({"--demo", "--demo-seconds", "5", "--seed", "4294967295", "--speed", "U"});
  ASSERT_EQ(line.action, Action::Run) << line.error;
  // Without a window option the demo leaves the choice of front end open, unlike the rows above,
  // where it came with another's window.
  EXPECT_EQ(line.frontEnd.choice, FrontEndChoice::Automatic);
  EXPECT_TRUE(line.demo.on);
  EXPECT_EQ(line.demo.seconds, 5);
  // The largest seed, 2^32 - 1, must arrive whole; it would not fit a signed 32-bit integer.
  EXPECT_EQ(line.demo.seed, 4294967295u);
  EXPECT_EQ(line.answers.startSpeed, 'U');
}

TEST(CommandLine, HelpNamesEveryOptionAndVersionTheProject) {
  const std::string help = cli::helpText();
  // The last entry is no option: the help must also contain the words "Exit status".
  for (const char* option :
       {"--window",   "--terminal",     "--ratio",  "--phase",     "--period",    "--auto",    "--speed",
        "--graphics", "--snapshot",     "--cycles", "--scale",     "--window-id", "--root",    "--screensaver",
        "--demo",     "--demo-seconds", "--seed",   "--no-status", "--help",      "--version", "Exit status"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
  // The version macro must expand to a string literal, because it is joined to its neighbours at
  // compile time.
  EXPECT_EQ(cli::versionText(), "lissajous " LISSAJOUS_TEST_VERSION "\n");
}

}  // namespace
