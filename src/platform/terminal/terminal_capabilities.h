// What the terminal named by TERM can do, from its terminfo entry.
#pragma once

namespace platform::terminal {

// False when the terminal is known not to move its cursor to a given cell
// (TERM=dumb, or an entry without cursor addressing). An unknown terminal
// is taken to understand the usual ECMA-48 sequences.
bool canAddressCursor(const char* term);

}  // namespace platform::terminal
