// The machine's services as the program sees them: the keyboard buffer,
// the operating-system services and the clock.
#pragma once

#include "clock.h"
#include "keyboard.h"
#include "os_services.h"
