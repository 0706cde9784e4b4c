// Runs the program beside a front end: a window when a graphical display
// can be opened, else the terminal; or the one asked for.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/front_end.h"
#include "platform/front_end_options.h"

namespace platform {

// nullptr when there is no terminal (or no display) to open. A terminal
// that is there but cannot be used says why in `whyNot`.
std::unique_ptr<FrontEnd> openTerminalFrontEnd(std::optional<TerminalGraphics> graphics, std::string* whyNot = nullptr);
std::unique_ptr<FrontEnd> openWindowFrontEnd();
// Why the last openWindowFrontEnd failed, in a few words for the user.
std::string windowUnavailableReason();
// The picture alone in another's window; nullptr after a line on standard
// error when it cannot be drawn into.
std::unique_ptr<FrontEnd> openForeignWindowFrontEnd(const ForeignWindow& window);

// The front end asked for by name, and no other; nullptr with the reason on
// standard error when it cannot open, and always for Automatic.
std::unique_ptr<FrontEnd> openChosenFrontEnd(const FrontEndOptions& options);

// Called on the main thread after the program has ended and before the
// front end is shut down, for a caller that reads the front end's own
// figures (the window's frame counts).
using FrontEndInspector = std::function<void(FrontEnd&)>;

// Chooses the front end, runs `program` on its own thread, and returns the
// exit status; 2 with a line on standard error when nothing can show it.
int runWithFrontEnd(const std::function<void()>& program, const FrontEndOptions& options = {},
                    const FrontEndInspector& beforeShutDown = {});

}  // namespace platform
