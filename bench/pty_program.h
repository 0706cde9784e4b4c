// The real program started on a new pseudo-terminal, as a terminal user
// starts it: no display to open, a 24-bit UTF-8 xterm, no picture chosen by
// hand, so that the measures of the tools that play the terminal do not
// depend on the caller's environment.
#pragma once

#include <sys/ioctl.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace bench {

// Runs `binary` with `arguments` on a pseudo-terminal of `size`; returns
// the child's pid and sets `master` to the terminal's side, or returns -1.
pid_t startOnPseudoTerminal(const std::string& binary, const std::vector<std::string>& arguments, winsize size,
                            int& master);

// Waits up to `patience` for `pid` to end, then kills it; its wait status.
int awaitEnd(pid_t pid, std::chrono::milliseconds patience);

// The command line of a tool that measures both front ends:
// [--terminal-only | --window-only] [--OPTION VALUE] [BINARY].
struct FrontEndsToMeasure {
  std::string binary;
  bool terminal = true;
  bool window = true;
};
// Parses it into `run` (whose binary is the default), handing the value of
// `option` to `takeValue`; false, with the reason on standard error, when
// the binary cannot be run.
bool parseFrontEndsToMeasure(int argc, char** argv, const char* tool, const char* option,
                             const std::function<void(const char*)>& takeValue, FrontEndsToMeasure& run);

}  // namespace bench
