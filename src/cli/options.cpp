/*
 * Turns the command line into a CommandLine that says what to run, or that carries a refusal and
 * its message; nothing is printed here. parseCommandLine looks each argument up in one table,
 * converts its value in one switch and stops at the first error. Rules that involve several
 * options wait until all arguments are read, since options may come in any order. takeSaverWindow
 * then works on that result with the value of XSCREENSAVER_WINDOW, and can still turn a run into a
 * refusal.
 */
#include "cli/options.h"

#include <array>
#include <charconv>
#include <optional>

#include "console/line_input.h"
#include "figure/entry_ranges.h"

#ifndef LISSAJOUS_VERSION
#error "LISSAJOUS_VERSION is set by the build"
#endif

namespace cli {

namespace {

enum class OptionId {
  Help,
  Version,
  Terminal,
  Window,
  Ratio,
  Phase,
  Period,
  Automatic,
  Speed,
  Graphics,
  Snapshot,
  Cycles,
  Scale,
  WindowId,
  Root,
  Screensaver,
  Demo,
  DemoSeconds,
  Seed,
  NoStatus
};

// The name stands without its dashes. takesValue decides whether the parser may consume the
// following argument, so a wrong flag would shift the reading of the rest of the line.
struct KnownOption {
  std::string_view name;
  OptionId id;
  bool takesValue;
};

// A new option needs a row here, the array size raised, and a case in the switch of
// parseCommandLine.
constexpr std::array<KnownOption, 20> options{{
    {"help", OptionId::Help, false},         {"version", OptionId::Version, false},
    {"terminal", OptionId::Terminal, false}, {"window", OptionId::Window, false},
    {"ratio", OptionId::Ratio, true},        {"phase", OptionId::Phase, true},
    {"period", OptionId::Period, true},      {"auto", OptionId::Automatic, false},
    {"speed", OptionId::Speed, true},        {"graphics", OptionId::Graphics, true},
    {"snapshot", OptionId::Snapshot, true},  {"cycles", OptionId::Cycles, true},
    {"scale", OptionId::Scale, true},        {"window-id", OptionId::WindowId, true},
    {"root", OptionId::Root, false},         {"screensaver", OptionId::Screensaver, false},
    {"demo", OptionId::Demo, false},         {"demo-seconds", OptionId::DemoSeconds, true},
    {"seed", OptionId::Seed, true},          {"no-status", OptionId::NoStatus, false},
}};

// A snapshot's cycles at full speed take a few seconds at most; a picture
// 16 times as large is 5120x3200.
constexpr console::AcceptedRange cyclesRange{1.0, 1000000.0, "Enter a whole number from 1 to 1000000"};
constexpr console::AcceptedRange scaleRange{1.0, 16.0, "Enter a whole number from 1 to 16"};
constexpr console::AcceptedRange secondsRange{1.0, 86400.0, "Enter a whole number of seconds from 1 to 86400"};

constexpr std::string_view tryHelp = " (see 'lissajous --help')";

// An exact name, or a prefix of exactly one name, as GNU programs allow.
const KnownOption* findOption(std::string_view name, bool& ambiguous) {
  ambiguous = false;
  const KnownOption* found = nullptr;
  for (const KnownOption& known : options) {
    // An exact name wins at once. Without this, --window would be ambiguous, being also a prefix
    // of window-id, and so would --demo beside demo-seconds.
    if (known.name == name) return &known;
    // The empty name, as in "--=5", is a prefix of every name; leaving it out makes it unknown
    // rather than ambiguous. "wind" fits two names and is ambiguous, "se" fits seed alone.
    if (!name.empty() && known.name.starts_with(name)) {
      if (found) ambiguous = true;
      found = &known;
    }
  }
  return ambiguous ? nullptr : found;
}

// The value read as the dialogue reads a typed entry, with its range text
// when it refuses it.
template <class Value>
std::optional<Value> readEntry(std::string_view text, const console::AcceptedRange& range, std::string& why) {
  // An empty result means refused, and only then is why written.
  const console::CheckedEntry<Value> entry = console::checkEntry<Value>(text, &range);
  if (!entry.value) {
    // Where the dialogue would only ask again, say what it wanted.
    why = entry.refusal.empty() ? "not a number: " + std::string(range.message) : std::string(entry.refusal);
  }
  return entry.value;
}

// "sixel, kitty, braille or blocks"
std::string graphicsNamesText() {
  const auto& names = platform::terminalGraphicsNames;
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i)
    text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + std::string(names[i]);
  return text;
}

// An empty text counts as blank too, since the search then also finds nothing.
bool blank(std::string_view text) { return text.find_first_not_of(" \t") == std::string_view::npos; }

// The starting speed and the status rows are not counted as answers, which is why --speed and
// --no-status can go with --demo.
bool anyAnswer(const figure::PresetAnswers& answers) {
  return answers.frequencyRatio || answers.initialPhase || answers.periodGiven();
}

// Which options were given, for the checks of how they go together.
struct Asked {
  // These are kept apart from the CommandLine because a value given there may equal the default,
  // and then nothing in the result would show that the option was used.
  bool frontEnd, cycles, scale, seconds, rootAndId;
};

// The picture and the screen saver run without a dialogue: they take every
// answer or (the saver) none.
CommandLine checkCombinations(CommandLine line, const Asked& asked) {
  // Works on this function's own copy of the line, so each check can return the refusal directly.
  // The first rule broken decides the message.
  auto refuse = [&line](const std::string& error) {
    line.action = CommandLine::Action::Refuse;
    line.error = error + std::string(tryHelp);
    return line;
  };
  line.windowNamed = line.frontEnd.foreignWindow.root || line.frontEnd.foreignWindow.id != 0;
  // --screensaver counts even though no window is known yet; takeSaverWindow finds it or refuses
  // later.
  const bool saver = line.windowNamed || line.screensaver;
  if (asked.rootAndId) return refuse("--root and --window-id exclude each other");
  if ((asked.cycles || asked.scale) && !line.snapshot)
    return refuse(std::string(asked.cycles ? "--cycles" : "--scale") + " goes with --snapshot");
  // This branch always returns, so the checks below it deal only with runs that show a screen.
  if (line.snapshot) {
    if (line.snapshot->path.empty()) return refuse("--snapshot needs a file name");
    if (saver || line.demo.on || asked.frontEnd)
      return refuse("--snapshot shows no screen: it excludes the front end and screen saver options");
    if (!line.answers.complete()) return refuse("--snapshot needs --ratio, --phase and --period or --auto");
    return line;
  }
  if (saver) {
    if (asked.frontEnd) return refuse("--window and --terminal do not go with another's window");
    // Set for --screensaver alone as well, before its window id is known.
    line.frontEnd.choice = platform::FrontEndChoice::ForeignWindow;
    // No keys reach the program there: nothing can be asked.
    if (anyAnswer(line.answers) && !line.answers.complete())
      return refuse("in another's window give --ratio, --phase and --period or --auto, or none of them for --demo");
    // Turning the demo on by default cannot trip the next check, because it happens only when
    // there are no answers.
    if (!anyAnswer(line.answers)) line.demo.on = true;
  }
  if (line.demo.on && anyAnswer(line.answers))
    return refuse("--demo chooses its own figures: it excludes --ratio, --phase, --period and --auto");
  // Has to follow the saver branch, which may switch the demo on: "--root --seed=5" is accepted
  // although --demo was not typed.
  if ((asked.seconds || line.demo.seed) && !line.demo.on)
    return refuse(std::string(asked.seconds ? "--demo-seconds" : "--seed") + " goes with --demo");
  return line;
}

}  // namespace

// The arguments must start after the program's name, which would otherwise be refused as an
// unexpected argument. When a value option is repeated, the last one holds.
CommandLine parseCommandLine(std::span<const std::string_view> arguments) {
  CommandLine line;
  auto refuse = [&line](std::string error) {
    line.action = CommandLine::Action::Refuse;
    line.error = std::move(error);
    return line;
  };
  // The result alone cannot show a conflict: after "--terminal --window" it holds only the second
  // choice. These flags remember both until the loop is over.
  bool terminalAsked = false, windowAsked = false, periodAsked = false, automaticAsked = false;
  bool cyclesAsked = false, scaleAsked = false, secondsAsked = false, rootAsked = false, idAsked = false;
  // Collects --cycles and --scale even when they come before --snapshot, at a time when
  // line.snapshot is still empty.
  CommandLine::Snapshot snapshot;

  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i];
    // No plain arguments are accepted, so whatever follows "--" is refused, even a valid option;
    // at the end of the line it does nothing.
    if (argument == "--") {
      if (i + 1 < arguments.size())
        return refuse("unexpected argument '" + std::string(arguments[i + 1]) + "'" + std::string(tryHelp));
      break;
    }
    // The short and single-dash forms are rewritten before the test for two dashes below, which
    // would refuse them.
    if (argument == "-h") argument = "--help";
    if (argument == "-V") argument = "--version";
    // The forms that xscreensaver's settings and hacks use.
    if (argument == "-root") argument = "--root";
    if (argument == "-window-id") argument = "--window-id";
    if (!argument.starts_with("--")) {
      // A lone "-" is reported as an unexpected argument, not as an option.
      if (argument.starts_with("-") && argument.size() > 1)
        return refuse("unknown option '" + std::string(argument) + "'" + std::string(tryHelp));
      return refuse("unexpected argument '" + std::string(argument) + "'" + std::string(tryHelp));
    }

    std::string_view body = argument.substr(2);
    std::optional<std::string_view> attached;
    // Only the first equals sign splits, so --snapshot=a=b.png names the file a=b.png. In
    // "--ratio=" the value is attached but empty, which differs from no value attached: the next
    // argument is not taken.
    if (std::size_t equals = body.find('='); equals != std::string_view::npos) {
      attached = body.substr(equals + 1);
      body = body.substr(0, equals);
    }
    bool ambiguous = false;
    const KnownOption* known = findOption(body, ambiguous);
    if (!known) {
      return refuse(std::string(ambiguous ? "ambiguous option '--" : "unknown option '--") + std::string(body) + "'" +
                    std::string(tryHelp));
    }
    // Messages show the full name even when a prefix was typed: --sp is reported as --speed.
    const std::string name = "--" + std::string(known->name);

    std::string_view value;
    if (known->takesValue) {
      if (attached) {
        value = *attached;
      } else if (i + 1 < arguments.size()) {
        // The next argument is taken whatever it looks like: after --ratio, "-5" is read as a
        // number, and after --snapshot, "--demo" is a file name. The increment keeps the loop from
        // reading it again as an option.
        value = arguments[++i];
      } else {
        return refuse("option '" + name + "' needs a value" + std::string(tryHelp));
      }
      // An empty value is most likely an unset shell variable, not a zero.
      if (blank(value)) return refuse("option '" + name + "' needs a value" + std::string(tryHelp));
    } else if (attached) {
      return refuse("option '" + name + "' takes no value" + std::string(tryHelp));
    }

    std::string why;
    // why is captured by reference, so it must be filled in before the call. The message reads
    // like "--speed X: Enter one of U, F, M or S".
    auto refuseValue = [&] { return refuse(name + " " + std::string(value) + ": " + why); };
    switch (known->id) {
      // Returns at once, past the remaining arguments and the combination checks: "--help --bogus"
      // shows the help, while "--bogus --help" is refused.
      case OptionId::Help: line.action = CommandLine::Action::Help; return line;
      case OptionId::Version: line.action = CommandLine::Action::Version; return line;
      case OptionId::Terminal:
        terminalAsked = true;
        line.frontEnd.choice = platform::FrontEndChoice::Terminal;
        break;
      case OptionId::Window:
        windowAsked = true;
        line.frontEnd.choice = platform::FrontEndChoice::Window;
        break;
      case OptionId::Ratio:
        // The ratio shares the range of the phase; the help text gives 0 to 360 for both.
        line.answers.frequencyRatio = readEntry<runtime::Single>(value, figure::degreeRange, why);
        if (!line.answers.frequencyRatio) return refuseValue();
        break;
      case OptionId::Phase:
        line.answers.initialPhase = readEntry<runtime::Single>(value, figure::degreeRange, why);
        if (!line.answers.initialPhase) return refuseValue();
        break;
      case OptionId::Period:
        periodAsked = true;
        line.answers.colorCyclePeriod = readEntry<std::int16_t>(value, figure::periodRange, why);
        if (!line.answers.colorCyclePeriod) return refuseValue();
        break;
      case OptionId::Automatic:
        automaticAsked = true;
        line.answers.automaticPeriod = true;
        break;
      case OptionId::Speed: {
        // A value longer than one character becomes a zero character, which fails the test below,
        // so "fast" is refused. A lower-case letter is accepted and stored as its capital.
        char key = value.size() == 1 ? value[0] : '\0';
        if (key >= 'a' && key <= 'z') key = static_cast<char>(key - 'a' + 'A');
        if (key != 'U' && key != 'F' && key != 'M' && key != 'S') {
          why = "Enter one of U, F, M or S";
          return refuseValue();
        }
        line.answers.startSpeed = key;
        break;
      }
      case OptionId::Graphics:
        line.frontEnd.graphics = platform::terminalGraphicsNamed(value);
        if (!line.frontEnd.graphics) {
          why = "Enter one of " + graphicsNamesText();
          return refuseValue();
        }
        break;
      case OptionId::Snapshot:
        snapshot.path = std::string(value);
        // From here on line.snapshot being set marks the run as a snapshot. Cycles or a scale
        // given later reach it after the loop.
        line.snapshot = snapshot;
        break;
      case OptionId::Cycles: {
        cyclesAsked = true;
        auto cycles = readEntry<std::int32_t>(value, cyclesRange, why);
        if (!cycles) return refuseValue();
        snapshot.cycles = *cycles;
        break;
      }
      case OptionId::Scale: {
        scaleAsked = true;
        auto scale = readEntry<std::int32_t>(value, scaleRange, why);
        if (!scale) return refuseValue();
        snapshot.scale = *scale;
        break;
      }
      case OptionId::WindowId: {
        idAsked = true;
        auto id = platform::parseWindowId(value);
        if (!id) {
          why = "Enter a window id, decimal or 0x hexadecimal";
          return refuseValue();
        }
        // Replaces the whole setting, including an earlier --root, so only the two flags can show
        // that both were given.
        line.frontEnd.foreignWindow = platform::ForeignWindow{false, *id};
        break;
      }
      case OptionId::Root:
        rootAsked = true;
        line.frontEnd.foreignWindow = platform::ForeignWindow{true, 0};
        break;
      case OptionId::Screensaver: line.screensaver = true; break;
      case OptionId::Demo: line.demo.on = true; break;
      case OptionId::DemoSeconds: {
        secondsAsked = true;
        auto seconds = readEntry<std::int32_t>(value, secondsRange, why);
        if (!seconds) return refuseValue();
        line.demo.seconds = *seconds;
        break;
      }
      case OptionId::Seed: {
        std::uint32_t seed = 0;
        // Unlike the other numbers, the seed is not read as a dialogue entry, so &H1F and 1E3 are
        // refused. from_chars takes no sign for an unsigned type and reports 4294967296 as out of
        // range; comparing end catches leftovers such as the x of "12x".
        auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seed);
        if (error != std::errc{} || end != value.data() + value.size()) {
          why = "Enter a whole number from 0 to 4294967295";
          return refuseValue();
        }
        line.demo.seed = seed;
        break;
      }
      case OptionId::NoStatus: line.answers.showStatusRows = false; break;
    }
  }
  if (terminalAsked && windowAsked) return refuse("--terminal and --window exclude each other" + std::string(tryHelp));
  if (periodAsked && automaticAsked) return refuse("--period and --auto exclude each other" + std::string(tryHelp));
  if (line.snapshot) {
    // Brings in the cycles and scale that came after --snapshot, whose copy was made when that
    // option was read.
    line.snapshot->cycles = snapshot.cycles;
    line.snapshot->scale = snapshot.scale;
  }
  return checkCombinations(
      line, Asked{terminalAsked || windowAsked, cyclesAsked, scaleAsked, secondsAsked, rootAsked && idAsked});
}

// The raw string is printed as it stands, line breaks and indentation included. Its ranges and
// option names are written by hand, so a change to scaleRange or to the option table has to be
// repeated here.
std::string helpText() {
  return R"(Usage: lissajous [OPTION]...
Draw Lissajous figures: asks for the frequency ratio, the initial phase and
the colour-change period, then draws the figure until E is pressed.

Options:
      --window       show the screen in a window (the default when a
                     graphical display can be opened)
      --terminal     show the screen in this terminal (the default without
                     a display)
      --ratio=R      frequency ratio (vertical/horizontal), 0 to 360
      --phase=P      initial phase difference in degrees, 0 to 360
      --period=N     horizontal cycles drawn in one colour, 1 to 32767
      --auto         find the period as the cycles after which the figure
                     closes on itself
      --speed=U|F|M|S  starting speed: ultrafast, fast (0.1 s per vertical
                     cycle), medium (0.5 s, the default) or slow (4 s)
      --graphics=sixel|kitty|braille|blocks  the picture in a terminal: real
                     pixels (sixel, kitty) or cells; the default asks the
                     terminal what it can show (also LISSAJOUS_GRAPHICS)
      --snapshot=FILE.png  draw the figure of the answers, write its 320x200
                     picture as an indexed PNG and exit; no screen needed
      --cycles=N     the horizontal cycles drawn for --snapshot (default: one
                     colour period)
      --scale=K      write the picture K times as large (1 to 16)
      --window-id=ID  draw the picture alone into that X window (decimal or
                     0x hex), as a screen saver does; no keys, no bell
      --root         the same into the root window, or into the window of
                     XSCREENSAVER_WINDOW when it is set
      --screensaver  the same into the window of XSCREENSAVER_WINDOW
      --demo         a new figure every few seconds, chosen at random (the
                     default in another's window without answers)
      --demo-seconds=N  seconds per figure of --demo (default 30)
      --seed=N       repeat the sequence of figures of that seed
      --no-status    leave the status rows out of the picture
  -h, --help         show this help and exit
  -V, --version      show the version and exit

The dialogue asks only for the answers not given; with a ratio, a phase and
--period or --auto, the drawing starts at once. Numbers are written as in
the dialogue: 12, 1.5, .5, 1E3, &H1F (hexadecimal), &17 (octal).

Keys while drawing: U, F, M, S choose the speed; E ends the program.
In an entry: Enter accepts, Esc erases the line, Ctrl+C stops the program.
In the window, Ctrl+S saves the picture shown in the pictures folder.

Exit status:
  0  after E, a break, a closed window, --help or --version; a snapshot
     written; in another's window, after SIGTERM, SIGINT or its going away
  1  after a run-time error, a lost display, the program's window destroyed
     by another program, or a snapshot that could not be written
  2  a refused option or value, or no terminal or window to show the screen
     (or another's window that does not exist)
  128+N  ended by signal N
)";
}

// Expects the result of parseCommandLine. A null pointer and an empty text both count as the
// variable not being set.
void takeSaverWindow(CommandLine& line, const char* xscreensaverWindow) {
  const bool set = xscreensaverWindow && *xscreensaverWindow;
  if (line.action != CommandLine::Action::Run || line.snapshot) return;
  // Two cases go on: --screensaver with no window named, and --root while the variable is set. A
  // window given with --window-id is kept, and --root without the variable stays the root window.
  if (!(line.screensaver && !line.windowNamed) && !(line.frontEnd.foreignWindow.root && set)) return;
  // Only --screensaver can get here without the variable, as the case of --root requires it.
  if (!set) {
    line.action = CommandLine::Action::Refuse;
    line.error = "--screensaver: XSCREENSAVER_WINDOW is not set; name the window with --window-id or --root";
    return;
  }
  auto id = platform::parseWindowId(xscreensaverWindow);
  if (!id) {
    line.action = CommandLine::Action::Refuse;
    line.error = "XSCREENSAVER_WINDOW=" + std::string(xscreensaverWindow) + ": not a window id";
    return;
  }
  // Clears the root flag as well, so the window from the variable takes the place of the root
  // window.
  line.frontEnd.foreignWindow = platform::ForeignWindow{false, *id};
}

// The three literals are joined at compile time, so LISSAJOUS_VERSION must expand to a quoted
// string.
std::string versionText() { return "lissajous " LISSAJOUS_VERSION "\n"; }

}  // namespace cli
