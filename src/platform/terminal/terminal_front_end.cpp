#include "platform/front_end.h"

namespace platform {
// in progress
std::unique_ptr<FrontEnd> openTerminalFrontEnd() { return nullptr; }
}  // namespace platform
