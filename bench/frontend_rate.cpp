// The program thread's drawing rate at U with a front end attached, against
// the same loop headless. `frontend_rate` alone measures headless and then
// runs itself in a pseudo-terminal (so the terminal front end is chosen);
// `frontend_rate --attached` under a graphical display measures the window;
// `frontend_rate --headless RATIO PHASE PERIOD` prints the headless rate of
// that figure alone (the web page's measurement compares with it).
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_support.h"
#include "platform/front_end_choice.h"

namespace {

constexpr double measureSeconds = 5.0;
int resultDescriptor = -1;
double attachedRate = 0;

// Segments per second over the measuring time, worked out at the phase
// wraps: the segments in between run as in the program.
double drawForAWhile(float ratio = 3.7f, float phase = 0.0f, std::int16_t period = 10) {
  bench::prepareFigure(ratio, phase, period);
  return bench::drawForSeconds('U', measureSeconds);
}

void attachedProgram() {
  attachedRate = drawForAWhile();
  if (resultDescriptor >= 0) {
    std::string text = std::to_string(attachedRate) + "\n";
    if (write(resultDescriptor, text.data(), text.size()) < 0) std::perror("write");
  }
}

double runInPseudoTerminal(const char* self) {
  int results[2];
  if (pipe(results) != 0) return 0;
  winsize size{};
  size.ws_row = 50;
  size.ws_col = 160;
  int master = -1;
  pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child == 0) {
    close(results[0]);
    std::string fd = std::to_string(results[1]);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("TERM", "xterm-256color", 1);
    execl(self, self, "--attached", fd.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(results[1]);
  // Play the terminal: read (and drop) everything the front end sends.
  char buffer[65536];
  while (read(master, buffer, sizeof buffer) > 0) {
  }
  int status = 0;
  waitpid(child, &status, 0);
  char text[64] = {};
  ssize_t got = read(results[0], text, sizeof text - 1);
  close(results[0]);
  close(master);
  return got > 0 ? std::atof(text) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--headless") == 0) {
    double rate = drawForAWhile(std::strtof(argv[2], nullptr), std::strtof(argv[3], nullptr),
                                static_cast<std::int16_t>(std::atoi(argv[4])));
    std::printf("headless: %.0f segments/s\n", rate);
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], "--attached") == 0) {
    if (argc >= 3) resultDescriptor = std::atoi(argv[2]);
    int status = platform::runWithFrontEnd(&attachedProgram);
    if (resultDescriptor < 0) std::printf("attached: %.0f segments/s\n", attachedRate);
    return status;
  }
  double headless = drawForAWhile();
  double attached = runInPseudoTerminal(argv[0]);
  std::printf("headless: %.0f segments/s\n", headless);
  std::printf("terminal front end on a pseudo-terminal (160x50): %.0f segments/s (%.1f%% of headless)\n", attached,
              headless > 0 ? attached / headless * 100 : 0);
  return 0;
}
