#!/usr/bin/env bash
# Without a graphical display the program shows its screen in the terminal:
# DISPLAY unset, or naming a display that does not answer.
source "$(dirname "${BASH_SOURCE[0]}")/terminal_helpers.bash"

# Runs the program in an 80x25 pane with the given environment words,
# reaches the first prompt, then ends it with Ctrl+C and a key.
run_in_terminal() {  # what, environment words
  local what=$1 status
  start_program_with "$2 LSAN_OPTIONS=$LSAN_OPTIONS"
  wait_for "**  LISSAJOUS FIGURES  **"
  wait_for "Frequency Ratio (Vert/Hor) = ?"
  press C-c
  wait_for "Hit any key to return to system"
  press Enter
  status=$(wait_exit)
  [ "$status" = 0 ] || fail "$what: exit status $status"
  echo "ok: $what: the terminal front end ran the program"
}

# The pane's program runs with DISPLAY unset.
run_in_terminal "DISPLAY unset" ""

# A display name with no server behind it.
number=900
while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do number=$((number + 1)); done
run_in_terminal "DISPLAY=:$number, no server" DISPLAY=":$number"
