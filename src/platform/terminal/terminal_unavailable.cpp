/*
 * Probes TERM and /dev/tty afresh and words the first check that fails as the reason.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/front_end.h"

namespace platform {

// Looks again at what openTerminalFrontEnd needs, in the order it checks.
std::string terminalUnavailableReason() {
  const char* term = std::getenv("TERM");
  // An unset TERM is null, which strcmp must not get; it goes on to the next check.
  if (term && std::strcmp(term, "dumb") == 0) return "the terminal (TERM=dumb) cannot show a full screen";
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::string("no terminal to show the screen (/dev/tty: ") + std::strerror(errno) + ")";
  bool terminal = isatty(fd);
  ::close(fd);
  if (!terminal) return "no terminal to show the screen (/dev/tty is not a terminal)";
  // Reached when each probe passes, so this names no specific cause.
  return "the terminal could not be set up";
}

}  // namespace platform
