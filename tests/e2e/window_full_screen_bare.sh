#!/usr/bin/env bash
# Full screen with no window manager: Alt+Enter makes the window cover the
# screen with the whole picture letterboxed in it, and a second one brings
# the window back, both times with the picture fitting what the window shows.
source "$(dirname "${BASH_SOURCE[0]}")/window_helpers.bash"

start_bare_xvfb 1600x1000x24
start_program
wait_window
wait_geometry 1280x960
expect_picture "the ratio prompt in the window"

for round in 1 2; do
  press alt+Return
  wait_geometry 1600x1000
  expect_picture "full screen (round $round), letterboxed"
  expect_colour "0,0,0" $((2 * 133 * 1000)) "black bars beside the 4:3 picture (round $round)"
  press alt+Return
  wait_geometry 1280x960
  expect_picture "back in the window (round $round)"
done

# The dialogue goes on: Alt+Enter gave the program no key.
type_text 2
steps=(text:2)
expect_picture "an entry after the round trips" "${steps[@]}"

close_window
status=$(wait_exit)
[ "$status" = 0 ] || fail "exit status $status after closing the window"
[ ! -s "$work/stderr" ] || fail "the program wrote to standard error"
echo "ok: closed with status 0"
