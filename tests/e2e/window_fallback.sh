#!/usr/bin/env bash
# Without a graphical display the program shows its screen in the terminal:
# DISPLAY unset, naming a display that does not answer, or a Wayland display
# that is not there; standard error holds nothing but the break's repeat.
source "$(dirname "${BASH_SOURCE[0]}")/terminal_helpers.bash"

# Runs the program in an 80x25 pane with the given environment words,
# reaches the first prompt, then ends it with Ctrl+C and a key.
run_in_terminal() {  # what, then environment words (-u NAME unsets one)
  local what=$1 status
  shift
  # LeakSanitizer lists the suppressions it used on standard error.
  start_program_with "-u XDG_RUNTIME_DIR $* LSAN_OPTIONS=$LSAN_OPTIONS:print_suppressions=0"
  wait_for "**  LISSAJOUS FIGURES  **"
  wait_for "Frequency Ratio (Vert/Hor) = ?"
  press C-c
  wait_for "Hit any key to return to system"
  press Enter
  status=$(wait_exit)
  [ "$status" = 0 ] || fail "$what: exit status $status"
  [ "$(cat "$work/stderr")" = "*Break*" ] || fail "$what: standard error: $(cat "$work/stderr")"
  echo "ok: $what: the terminal front end ran the program"
}

run_in_terminal "DISPLAY unset" -u DISPLAY

# A display name with no server behind it.
number=900
while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do number=$((number + 1)); done
run_in_terminal "DISPLAY=:$number, no server" DISPLAY=":$number"

# Wayland named but unusable: no runtime folder to look in, a socket name
# in one where nobody listens, a path with nothing behind it.
run_in_terminal "WAYLAND_DISPLAY without XDG_RUNTIME_DIR" -u DISPLAY WAYLAND_DISPLAY=wayland-9
mkdir -p "$work/runtime"
chmod 700 "$work/runtime"
run_in_terminal "WAYLAND_DISPLAY, no compositor" -u DISPLAY XDG_RUNTIME_DIR="$work/runtime" WAYLAND_DISPLAY=wayland-9
run_in_terminal "WAYLAND_DISPLAY a path, no compositor" -u DISPLAY WAYLAND_DISPLAY="$work/runtime/nothing"
