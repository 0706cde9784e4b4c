// The values the dialogue accepts. Outside them the drawing would read past
// the sine table (ratio, phase) or never draw at all (period).
#pragma once

#include "console/line_input.h"

namespace figure {

inline constexpr console::AcceptedRange degreeRange{0.0, 360.0, "Enter a number from 0 to 360"};
inline constexpr console::AcceptedRange periodRange{1.0, 32767.0, "Enter a whole number from 1 to 32767"};

}  // namespace figure
