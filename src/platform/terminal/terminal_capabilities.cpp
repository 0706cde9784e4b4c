/*
 * Looks up cursor movement in terminfo; an unset or unknown terminal type counts as capable.
 */
#include "terminal_capabilities.h"

#include <curses.h>
#include <term.h>

#include <cstring>

namespace platform::terminal {

bool canAddressCursor(const char* term) {
  if (!term || !*term) return true;
  if (std::strcmp(term, "dumb") == 0) return false;
  int found = 0;
  // Quiet on failure, and nothing sent to the terminal.
  if (setupterm(term, -1, &found) != OK || found != 1) return true;
  char name[] = "cup";
  char* move = tigetstr(name);
  // tigetstr returns null for an absent capability, -1 for a non-string one.
  bool addressable = move != nullptr && move != reinterpret_cast<char*>(-1);
  del_curterm(cur_term);
  // The entry was just freed, so the global must not dangle.
  cur_term = nullptr;
  return addressable;
}

}  // namespace platform::terminal
