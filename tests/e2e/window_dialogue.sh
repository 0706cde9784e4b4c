#!/usr/bin/env bash
# The window under Xvfb: the dialogue typed as a user would, the figure, the
# status text and their colours, full screen and resizing, and the close
# button, each screenshot compared pixel by pixel with the model's picture.
source "$(dirname "${BASH_SOURCE[0]}")/window_helpers.bash"

start_xvfb 1600x1000x24
start_program
wait_window
# The largest whole multiple of 320x240 that fits 1600x1000.
wait_geometry 1280x960

expect_picture "title screen and the ratio prompt"
expect_colour "$(rgb6 0 0 42)" 500000 "blue background"
expect_colour "$(rgb6 63 63 63)" 10000 "bright white text"

# Alt+Enter is the window's: full screen, letterboxed, and no key for the
# program (an Enter would have accepted the empty entry).
press alt+Return
wait_geometry 1600x1000
expect_picture "full screen, letterboxed"
expect_colour "0,0,0" $((2 * 133 * 1000)) "black bars beside the 4:3 picture"
press alt+Return
wait_geometry 1280x960
expect_picture "back in the window"

# Editing keys through the window's key translation: "21", Left, Backspace
# leave "1"; End, Alt+X (refused with the bell) and F1 (ignored) change
# nothing; Ins shows the insert cursor.
type_text 21
press Left BackSpace End alt+x F1 Insert
steps=(text:21 key:0,75 key:8,14 key:0,79 key:0,45 key:0,59 key:0,82)
expect_picture "a ratio edited with the line editor's keys" "${steps[@]}"
press Return
type_text 90
press Return
type_text s
type_text 32767
press Return
steps+=(enter text:90 enter text:s text:32767 enter)
expect_picture "period confirmed, waiting for the start key" "${steps[@]}"

press space
type_text u
steps+=(space text:u idle:2000)
expect_picture "the figure at full speed, with its status rows" "${steps[@]}"
expect_colour "$(rgb6 24 48 24)" 10000 "status text in its green"
# The figure shows one of the 18 hues of the drawing.
figure=0
for triple in "63 0 63" "63 0 48" "63 0 34" "63 0 0" "63 30 0" "63 50 0" "63 63 0" "54 63 0" "42 63 0" \
              "0 63 0" "0 63 30" "0 63 50" "0 63 63" "0 52 63" "0 32 63" "0 0 63" "38 0 63" "48 0 63"; do
  # shellcheck disable=SC2086
  count=$(colour_count "$(rgb6 $triple)")
  [ "$count" -gt "$figure" ] && figure=$count
done
[ "$figure" -ge 5000 ] || fail "no drawing colour on the screen (best: $figure pixels)"
echo "ok: the figure in a drawing colour ($figure pixels)"

# Any window size: the picture stays whole, centred and 4:3.
xdotool windowsize "$window" 1000 700
wait_geometry 1000x700
expect_picture "resized to 1000x700" "${steps[@]}"

close_window
status=$(wait_exit)
[ "$status" = 0 ] || fail "exit status $status after closing the window"
[ ! -s "$work/stderr" ] || fail "the program wrote to standard error"
echo "ok: closing the window ends the program with status 0"
