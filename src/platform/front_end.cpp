/*
 * Opens a front end and runs the program on a second thread while the front end loops on the
 * calling one. Once both have stopped, it shuts the front end down and picks the exit status, a
 * signal's going before the program's.
 */
#include "front_end_choice.h"

#include <cstdio>
#include <thread>

#include "runtime/os_services.h"

namespace platform {

int runWithFrontEnd(const std::function<void()>& program, const FrontEndOptions& options,
                    const FrontEndInspector& beforeShutDown) {
  runtime::os::detectStandardStreams();
  std::unique_ptr<FrontEnd> frontEnd = openChosenFrontEnd(options);
  // openChosenFrontEnd has already printed the reason; only Automatic goes on to the window and
  // then the terminal.
  if (options.choice != FrontEndChoice::Automatic && !frontEnd) return 2;
  std::string whyNotTerminal;
  if (!frontEnd) frontEnd = openWindowFrontEnd();
  if (!frontEnd) frontEnd = openTerminalFrontEnd(options.graphics, &whyNotTerminal);
  if (!frontEnd) {
    if (whyNotTerminal.empty()) whyNotTerminal = "needs a terminal or a graphical display to show its screen";
    std::fprintf(stderr, "lissajous: %s\n", whyNotTerminal.c_str());
    return 2;
  }
  std::atomic<bool> done{false};
  int status = 0;
  std::thread programThread([&] {
    // A plain int is enough, since it is read only after the join.
    status = runtime::runProgram(program);
    done.store(true, std::memory_order_release);
  });
  frontEnd->run(done);
  // The front end may stop first (window closed, hang-up): the program then
  // ends at its next key test.
  runtime::os::requestProgramEnd();
  programThread.join();
  if (beforeShutDown) beforeShutDown(*frontEnd);
  // Comes before the message below, which would otherwise be written while the front end still
  // holds the terminal.
  frontEnd->shutDown();
  std::string message = runtime::os::exitMessage();
  if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
  if (int signalled = frontEnd->signalStatus()) return signalled;
  return status;
}

}  // namespace platform
