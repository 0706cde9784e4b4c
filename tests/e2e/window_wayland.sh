#!/usr/bin/env bash
# The window under Wayland (a headless sway): the picture pixel for pixel,
# with the answers given as options (a keyboard of wtype's own maps
# characters to the scan codes of other keys, so typed text would not test
# the program), in sway's tiled place, resized as a floating window, full
# screen and back; closing the window ends the run as E does.
source "$(dirname "${BASH_SOURCE[0]}")/window_wayland_helpers.bash"

start_sway

# The dialogue, with the ratio and the phase answered: the period question.
answers=(--ratio=1.5 --phase=90)
start_program "${answers[@]}"
wait_window "${answers[@]}"
expect_picture "the period question, tiled at 1600x1000 ($(geometry))" "${answers[@]}"
expect_colour "$(rgb6 0 0 42)" 500000 "blue background"

swaymsg kill >/dev/null
status=$(wait_exit)
[ "$status" = 0 ] || fail "exit status $status after closing the window"
[ ! -s "$work/stderr" ] || fail "the program wrote to standard error"
echo "ok: closing the window ends the program with status 0"

# The drawing at full speed, which soon covers its whole figure.
answers=(--ratio=1 --phase=90 --period=32767 --speed=U)
steps=("${answers[@]}" idle:2000)
start_program "${answers[@]}"
wait_window "${steps[@]}"
expect_picture "the figure with its status rows ($(geometry))" "${steps[@]}"
expect_colour "$(rgb6 24 48 24)" 10000 "status text in its green"

wait_geometry() { poll_program "window place $1" has_geometry "$1"; }
swaymsg '[title="^Lissajous Figures$"] floating enable, resize set 1000 700, move position 0 0' >/dev/null
wait_geometry "0,0 1000x700"
expect_picture "resized to 1000x700" "${steps[@]}"

swaymsg '[title="^Lissajous Figures$"] fullscreen enable' >/dev/null
wait_geometry "0,0 1600x1000"
expect_picture "full screen" "${steps[@]}"
swaymsg '[title="^Lissajous Figures$"] fullscreen disable' >/dev/null
wait_geometry "0,0 1000x700"
expect_picture "back from full screen" "${steps[@]}"

swaymsg kill >/dev/null
status=$(wait_exit)
[ "$status" = 0 ] || fail "exit status $status after closing the window"
[ ! -s "$work/stderr" ] || fail "the program wrote to standard error"
echo "ok: closed during the drawing with status 0"
