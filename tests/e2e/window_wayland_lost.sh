#!/usr/bin/env bash
# The compositor goes away under the window: sway shut down at the dialogue
# and killed during the drawing. The run ends at once, as for a lost X
# display: one line on standard error and status 1, not a quiet success.
source "$(dirname "${BASH_SOURCE[0]}")/window_wayland_helpers.bash"

for how in TERM KILL; do
  rm -f "$work/stderr"
  start_sway
  if [ "$how" = TERM ]; then
    what="sway shut down at the ratio question"
    answers=()
  else
    what="sway killed during the drawing"
    answers=(--ratio=1.5 --phase=90 --period=2)
  fi
  start_program ${answers[@]+"${answers[@]}"}
  if [ "$how" = TERM ]; then
    wait_window
  else
    drawing_shown() { shot && [ "$(colour_count "$(rgb6 24 48 24)")" -gt 1000 ]; }
    poll_program "the status rows of the drawing" drawing_shown
  fi
  display=$WAYLAND_DISPLAY
  started=$(date +%s%N)
  kill_sway "$how"
  expect_end_message "$what" "$started" "lissajous: the connection to the Wayland display $display was lost"
done
