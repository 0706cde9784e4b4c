// The time of day as the program reads it.
#pragma once

#include "numbers.h"

namespace runtime::os {

TimeOfDay timeOfDay();
TimeOfDay systemTimeOfDay();  // the system clock, whatever environment is in use

}  // namespace runtime::os
