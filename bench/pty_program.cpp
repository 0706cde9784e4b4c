#include "pty_program.h"

#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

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

int awaitEnd(pid_t pid, std::chrono::milliseconds patience) {
  using namespace std::chrono_literals;
  int status = 0;
  for (auto waited = 0ms; waited < patience && waitpid(pid, &status, WNOHANG) == 0; waited += 20ms)
    std::this_thread::sleep_for(20ms);
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  return status;
}

bool parseFrontEndsToMeasure(int argc, char** argv, const char* tool, const char* option,
                             const std::function<void(const char*)>& takeValue, FrontEndsToMeasure& run) {
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == option && i + 1 < argc)
      takeValue(argv[++i]);
    else if (argument == "--terminal-only")
      run.window = false;
    else if (argument == "--window-only")
      run.terminal = false;
    else
      run.binary = argument;
  }
  if (access(run.binary.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "%s: %s is not a program\n", tool, run.binary.c_str());
    return false;
  }
  return true;
}

}  // namespace bench
