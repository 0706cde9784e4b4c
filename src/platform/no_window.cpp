#include "front_end.h"

namespace platform {
// Built without the window front end.
std::unique_ptr<FrontEnd> openWindowFrontEnd() { return nullptr; }
}  // namespace platform
