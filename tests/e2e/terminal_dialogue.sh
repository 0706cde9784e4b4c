#!/usr/bin/env bash
# A whole run typed as a user would: the title screen, a rejected entry, the
# S path, the drawing with its status rows and hot keys, and E.
source "$(dirname "${BASH_SOURCE[0]}")/terminal_helpers.bash"

start_program
wait_for "**  LISSAJOUS FIGURES  **"
wait_for "(U)ltrafast, (F)ast, (M)edium, (S)low and (E)nd ."
wait_for "Frequency Ratio (Vert/Hor) = ?"
type_text "12abc"; press Enter
wait_for "Redo from start"
type_text "1.5"; press Enter
wait_for "Initial Phase Diff. (Deg)  = ?"
type_text "90"; press Enter
wait_for "(S)et  or  (A)utomatic  ?"

# Any other key rings the bell and clears the question.
bells_before=$(tr -cd '\a' <"$work/output" | wc -c)
type_text x
deadline=$((SECONDS + timeout_seconds))
until [ "$(tr -cd '\a' <"$work/output" | wc -c)" -gt "$bells_before" ]; do
  [ $SECONDS -ge $deadline ] && fail "no bell for a wrong choice key"
  sleep 0.1
done
# The bell and the cleared rows may reach the terminal in different frames.
deadline=$((SECONDS + timeout_seconds))
while screen >/dev/null && grep -qF "(S)et  or  (A)utomatic  ?" "$work/screen"; do
  [ $SECONDS -ge $deadline ] && fail "the question was not cleared"
  sleep 0.1
done

type_text s
wait_for "Color Change Cycle Period = ?"
type_text "2"; press Enter
wait_for "Color Change Cycle Period =  2"
wait_for "Any key to start  . . ."

# Even E only starts the drawing.
type_text e
wait_for "Freq.Ratio ="
[[ "$(row 23)" == "Freq.Ratio = 1.5  Init.Phase = 90"* ]] || fail "row 23: $(row 23)"
[[ "$(row 24)" == "ColorCycle = 2  (E)nd  . . ."* ]] || fail "row 24: $(row 24)"
wait_for "Delay Factor ="
[[ "$(row 22)" == "Delay Factor ="* ]] || fail "row 22: $(row 22)"

# U shows "(none)" at the next phase wrap; F, M and S bring a factor back.
wait_for_row22() {  # pattern
  local deadline=$((SECONDS + timeout_seconds))
  until [[ "$(row 22)" =~ $1 ]]; do
    [ $SECONDS -ge $deadline ] && { screen >/dev/null; fail "row 22 never matched $1: $(row 22)"; }
    sleep 0.1
  done
}
for key in f m s; do
  type_text u
  wait_for_row22 '^Delay Factor =  \(none\)'
  type_text "$key"
  wait_for_row22 '^Delay Factor = +[0-9]'
done

type_text e
status=$(wait_exit)
[ "$status" = 0 ] || fail "exit status $status after E"
expect_terminal_given_back
[ ! -s "$work/stderr" ] || fail "unexpected standard error: $(cat "$work/stderr")"
echo PASS
