#!/usr/bin/env bash
# A whole run typed as a user would: the title screen, a rejected entry, the
# S path, the drawing with its status rows and hot keys, and E.
source "$(dirname "${BASH_SOURCE[0]}")/terminal_helpers.bash"

start_program
wait_for "**  LISSAJOUS FIGURES  **"
wait_for "(U)ltrafast, (F)ast, (M)edium, (S)low and (E)nd ."
answer "Frequency Ratio (Vert/Hor) = ?" "12abc"
wait_for "Redo from start"
type_text "1.5"; press Enter
answer "Initial Phase Diff. (Deg)  = ?" "90"
wait_for "(S)et  or  (A)utomatic  ?"

# Any other key rings the bell and clears the question.
bells_before=$(bell_count)
type_text x
wait_for_bell_after "$bells_before"
# The bell and the cleared rows may reach the terminal in different frames.
poll "the question to be cleared" screen_lacks "(S)et  or  (A)utomatic  ?"

type_text s
answer_period 2

# Even E only starts the drawing.
type_text e
wait_for "Freq.Ratio ="
[[ "$(row 23)" == "Freq.Ratio = 1.5  Init.Phase = 90"* ]] || fail "row 23: $(row 23)"
[[ "$(row 24)" == "ColorCycle = 2  (E)nd  . . ."* ]] || fail "row 24: $(row 24)"
wait_for "Delay Factor ="
[[ "$(row 22)" == "Delay Factor ="* ]] || fail "row 22: $(row 22)"

# U shows "(none)" at the next phase wrap; F, M and S bring a factor back.
for key in f m s; do
  type_text u
  wait_for_row 22 '^Delay Factor =  \(none\)'
  type_text "$key"
  wait_for_row 22 '^Delay Factor = +[0-9]'
done

type_text e
status=$(wait_exit)
[ "$status" = 0 ] || fail "exit status $status after E"
expect_terminal_given_back
[ ! -s "$work/stderr" ] || fail "unexpected standard error: $(cat "$work/stderr")"
echo PASS
