#include "cli/options.h"

#include <array>
#include <optional>

#include "console/line_input.h"
#include "figure/entry_ranges.h"

#ifndef LISSAJOUS_VERSION
#error "LISSAJOUS_VERSION is set by the build"
#endif

namespace cli {

namespace {

enum class OptionId { Help, Version, Terminal, Window, Ratio, Phase, Period, Automatic, Speed, Graphics };

struct KnownOption {
  std::string_view name;
  OptionId id;
  bool takesValue;
};

constexpr std::array<KnownOption, 10> options{{
    {"help", OptionId::Help, false},
    {"version", OptionId::Version, false},
    {"terminal", OptionId::Terminal, false},
    {"window", OptionId::Window, false},
    {"ratio", OptionId::Ratio, true},
    {"phase", OptionId::Phase, true},
    {"period", OptionId::Period, true},
    {"auto", OptionId::Automatic, false},
    {"speed", OptionId::Speed, true},
    {"graphics", OptionId::Graphics, true},
}};

constexpr std::string_view tryHelp = " (see 'lissajous --help')";

// An exact name, or a prefix of exactly one name, as GNU programs allow.
const KnownOption* findOption(std::string_view name, bool& ambiguous) {
  ambiguous = false;
  const KnownOption* found = nullptr;
  for (const KnownOption& known : options) {
    if (known.name == name) return &known;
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

bool blank(std::string_view text) { return text.find_first_not_of(" \t") == std::string_view::npos; }

}  // namespace

CommandLine parseCommandLine(std::span<const std::string_view> arguments) {
  CommandLine line;
  auto refuse = [&line](std::string error) {
    line.action = CommandLine::Action::Refuse;
    line.error = std::move(error);
    return line;
  };
  bool terminalAsked = false, windowAsked = false, periodAsked = false, automaticAsked = false;

  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i];
    if (argument == "--") {
      if (i + 1 < arguments.size())
        return refuse("unexpected argument '" + std::string(arguments[i + 1]) + "'" + std::string(tryHelp));
      break;
    }
    if (argument == "-h") argument = "--help";
    if (argument == "-V") argument = "--version";
    if (!argument.starts_with("--")) {
      if (argument.starts_with("-") && argument.size() > 1)
        return refuse("unknown option '" + std::string(argument) + "'" + std::string(tryHelp));
      return refuse("unexpected argument '" + std::string(argument) + "'" + std::string(tryHelp));
    }

    std::string_view body = argument.substr(2);
    std::optional<std::string_view> attached;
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
    const std::string name = "--" + std::string(known->name);

    std::string_view value;
    if (known->takesValue) {
      if (attached) {
        value = *attached;
      } else if (i + 1 < arguments.size()) {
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
    auto refuseValue = [&] { return refuse(name + " " + std::string(value) + ": " + why); };
    switch (known->id) {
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
    }
  }
  if (terminalAsked && windowAsked) return refuse("--terminal and --window exclude each other" + std::string(tryHelp));
  if (periodAsked && automaticAsked) return refuse("--period and --auto exclude each other" + std::string(tryHelp));
  return line;
}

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
  -h, --help         show this help and exit
  -V, --version      show the version and exit

The dialogue asks only for the answers not given; with a ratio, a phase and
--period or --auto, the drawing starts at once. Numbers are written as in
the dialogue: 12, 1.5, .5, 1E3, &H1F (hexadecimal), &17 (octal).

Keys while drawing: U, F, M, S choose the speed; E ends the program.
In an entry: Enter accepts, Esc erases the line, Ctrl+C stops the program.

Exit status:
  0  after E, a break, a closed window, --help or --version
  1  after a run-time error
  2  a refused option or value, or no terminal or window to show the screen
  128+N  ended by signal N
)";
}

std::string versionText() { return "lissajous " LISSAJOUS_VERSION "\n"; }

}  // namespace cli
