#include "front_end_choice.h"

namespace platform {
// Built without the window front end.
std::unique_ptr<FrontEnd> openWindowFrontEnd() { return nullptr; }
std::string windowUnavailableReason() { return "this build has no window front end"; }
}  // namespace platform
