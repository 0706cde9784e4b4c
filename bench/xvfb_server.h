// A private Xvfb for the benchmarks that run the real binary in a window.
#pragma once

#include <sys/types.h>

#include <string>

namespace bench {

struct XvfbServer {
  pid_t pid = -1;
  std::string display;  // ":N", empty when it did not start
};

// 1600x1000x24, no TCP, the display number chosen by the server itself.
XvfbServer startXvfb();
void stopXvfb(XvfbServer& server);

}  // namespace bench
