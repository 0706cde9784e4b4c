// Runs the program beside a front end that shows the display model, fills
// the type-ahead buffer and sounds the bell: a window when a graphical
// display can be opened, else the terminal.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace platform {

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // On the main thread, until programDone becomes true.
  virtual void run(const std::atomic<bool>& programDone) = 0;
  // Gives the terminal or the window back; safe to call more than once.
  virtual void shutDown() = 0;
  // The status that the front end's own end demands, else 0: 128 + the
  // signal's number after a signal, 1 when the display was lost.
  virtual int signalStatus() const { return 0; }
};

// nullptr when there is no terminal (or no display) to open. A terminal
// that is there but cannot be used says why in `whyNot`.
std::unique_ptr<FrontEnd> openTerminalFrontEnd(std::string* whyNot = nullptr);
std::unique_ptr<FrontEnd> openWindowFrontEnd();
// Why the last openWindowFrontEnd failed, in a few words for the user.
std::string windowUnavailableReason();
// The picture alone in another's window; nullptr after a line on standard
// error when it cannot be drawn into.
struct ForeignWindow;
std::unique_ptr<FrontEnd> openForeignWindowFrontEnd(const ForeignWindow& window);

// The window when one can be opened, else the terminal; or the one asked
// for, and no other. ForeignWindow draws into the window of
// setForeignWindow (foreign_window.h).
enum class FrontEndChoice { Automatic, Terminal, Window, ForeignWindow };

// The front end asked for by name, and no other; nullptr with the reason on
// standard error when it cannot open, and always for Automatic.
std::unique_ptr<FrontEnd> openChosenFrontEnd(FrontEndChoice choice);

// Called on the main thread after the program has ended and before the
// front end is shut down, for a caller that reads the front end's own
// figures (the window's frame counts).
using FrontEndInspector = std::function<void(FrontEnd&)>;

// Chooses the front end, runs `program` on its own thread, and returns the
// exit status; 2 with a line on standard error when nothing can show it.
int runWithFrontEnd(const std::function<void()>& program, FrontEndChoice choice = FrontEndChoice::Automatic,
                    const FrontEndInspector& beforeShutDown = {});

}  // namespace platform
