#!/usr/bin/env bash
# Another X client destroys the program's window (xdotool windowclose), at
# the dialogue and during the drawing, with and without a window manager.
# The run ends at once through the program's own end: one line on standard
# error, status 1, no hang and no message of Xlib's.
source "$(dirname "${BASH_SOURCE[0]}")/window_helpers.bash"

stop_servers() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  wm_pid='' xvfb_pid=''
}

for manager in "no window manager" "a window manager"; do
  for moment in dialogue drawing; do
    what="destroyed at the $moment, $manager"
    rm -f "$work/status" "$work/pid" "$work/stderr" "$work/display"
    if [ "$manager" = "no window manager" ]; then start_bare_xvfb; else start_xvfb; fi
    start_program
    wait_window
    if [ "$moment" = dialogue ]; then
      expect_picture "the ratio prompt ($manager)"
    else
      type_text 1.5
      press Return
      type_text 90
      press Return
      type_text s2
      press Return
      press space
      drawing_shown() { shot && [ "$(colour_count "$(rgb6 24 48 24)")" -gt 1000 ]; }
      poll "the status rows of the drawing ($manager)" drawing_shown
    fi
    started=$(date +%s%N)
    xdotool windowclose "$window"
    expect_end_message "$what" "$started" "lissajous: the window on the X display $DISPLAY was destroyed by another program"
    stop_servers
  done
done
