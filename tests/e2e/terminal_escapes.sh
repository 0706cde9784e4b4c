#!/usr/bin/env bash
# Keys that begin like the terminal's answers: Alt+_ and the typing after
# it reach the entry, a long unknown sequence types nothing, and Ctrl+C
# after Alt+_ G is still the break stop.
source "$(dirname "${BASH_SOURCE[0]}")/terminal_helpers.bash"

start_program
wait_for "Frequency Ratio (Vert/Hor) = ?"
press M-_
type_text "1.5"
wait_for "= ? 1.5"
press Enter
wait_for "Initial Phase Diff. (Deg)  = ?"

type_text $'\e['"$(printf '1;%.0s' $(seq 300))x"
type_text "90"
wait_for "= ? 90"
screen_lacks "1;1" || fail "the long sequence was typed into the entry"

press M-_
type_text "G"
press C-c
wait_for "? 90G*Break*"
wait_for "Hit any key to return to system"
press x
status=$(wait_exit)
[ "$status" = 0 ] || fail "exit status $status after the break"
expect_terminal_given_back
echo PASS
