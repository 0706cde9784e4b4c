#!/usr/bin/env bash
# Typed keys come back on the screen as the program echoes them, a burst
# typed within one frame included: the screen ends as the line stands,
# however the changes were gathered into frames.
source "$(dirname "${BASH_SOURCE[0]}")/terminal_helpers.bash"

start_program
wait_for "Frequency Ratio (Vert/Hor) = ?"
type_text "1"
wait_for_row 13 'Frequency Ratio \(Vert/Hor\) = \? 1$'
type_text "2345"
press BSpace BSpace BSpace
wait_for_row 13 'Frequency Ratio \(Vert/Hor\) = \? 12$'
# The cursor follows the line's end.
poll "the cursor after the echo" test "$(tmux_ display -p '#{cursor_x},#{cursor_y}')" = "47,12"
type_text ".5"; press Enter
wait_for "Initial Phase Diff. (Deg)  = ?"
wait_for_row 13 'Frequency Ratio \(Vert/Hor\) = \? 12\.5$'
press C-c
wait_for "Hit any key to return to system"
press x
status=$(wait_exit)
[ "$status" = 0 ] || fail "exit status $status"
echo PASS
