#include "xvfb_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace bench {

XvfbServer startXvfb() {
  XvfbServer server;
  int fds[2];
  if (pipe(fds) != 0) return server;
  server.pid = fork();
  if (server.pid == 0) {
    close(fds[0]);
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, STDERR_FILENO);
    std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24", "-nolisten", "tcp", "-noreset",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  char text[32] = {};
  pollfd ready{fds[0], POLLIN, 0};
  if (poll(&ready, 1, 10000) > 0 && read(fds[0], text, sizeof text - 1) > 0)
    // Appended, not `":" + ...`: g++ 12 at -O3 warns falsely of an
    // overlapping copy in that operator.
    server.display.append(":").append(std::to_string(std::atoi(text)));
  close(fds[0]);
  return server;
}

void stopXvfb(XvfbServer& server) {
  if (server.pid <= 0) return;
  kill(server.pid, SIGTERM);
  waitpid(server.pid, nullptr, 0);
  server.pid = -1;
}

}  // namespace bench
