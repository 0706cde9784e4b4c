#!/usr/bin/env bash
# The A path: a ratio whose figure closes gets its period found; one that
# does not close falls back to asking for it.
source "$(dirname "${BASH_SOURCE[0]}")/terminal_helpers.bash"

start_program
answer_ratio_and_phase 1.5 0
type_text a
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
start_program
answer_ratio_and_phase 0.7071 0
type_text a
wait_for "Can't Set Automatic Color Period,"
wait_for "( search exceeded 100 cycles ) -"
answer_period 3
press Enter
wait_for "ColorCycle = 3  (E)nd"
type_text e
status=$(wait_exit)
[ "$status" = 0 ] || fail "exit status $status"
expect_terminal_given_back
echo PASS
