#include "pty_program.h"

#include <pty.h>
#include <unistd.h>

#include <cstdlib>

namespace bench {

pid_t startOnPseudoTerminal(const std::string& binary, const std::vector<std::string>& arguments, winsize size,
                            int& master) {
  // Built before the fork: the child only calls what is safe there.
  std::vector<char*> argv{const_cast<char*>(binary.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid != 0) return pid;
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("LISSAJOUS_GRAPHICS");
  setenv("TERM", "xterm-256color", 1);
  setenv("COLORTERM", "truecolor", 1);
  setenv("LANG", "C.UTF-8", 1);
  execv(binary.c_str(), argv.data());
  _exit(127);
}

}  // namespace bench
