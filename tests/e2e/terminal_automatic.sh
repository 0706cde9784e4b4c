#!/usr/bin/env bash
# The A path: a ratio whose figure closes gets its period found; one that
# does not close falls back to asking for it.
source "$(dirname "${BASH_SOURCE[0]}")/terminal_helpers.bash"

answer_up_to_choice() {
  wait_for "Frequency Ratio (Vert/Hor) = ?"
  type_text "$1"; press Enter
  wait_for "Initial Phase Diff. (Deg)  = ?"
  type_text "0"; press Enter
  wait_for "(S)et  or  (A)utomatic  ?"
  type_text a
}

start_program
answer_up_to_choice 1.5
wait_for "Any key to start  . . ."
wait_for "Color Change Cycle Period ="
screen >/dev/null
grep -qE "Color Change Cycle Period = +[0-9]+" "$work/screen" || fail "no period confirmed"
press Space
wait_for "ColorCycle ="
type_text E
status=$(wait_exit)
[ "$status" = 0 ] || fail "exit status $status"
expect_terminal_given_back

# Second run, a ratio whose figure does not close within 100 cycles.
tmux_ kill-server
rm -f "$work/status" "$work/pid" "$work/output"
start_program
answer_up_to_choice 0.7071
wait_for "Can't Set Automatic Color Period,"
wait_for "( search exceeded 100 cycles ) -"
wait_for "Color Change Cycle Period = ?"
type_text "3"; press Enter
wait_for "Color Change Cycle Period =  3"
wait_for "Any key to start  . . ."
press Enter
wait_for "ColorCycle = 3  (E)nd"
type_text e
status=$(wait_exit)
[ "$status" = 0 ] || fail "exit status $status"
expect_terminal_given_back
echo PASS
