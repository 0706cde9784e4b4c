#!/usr/bin/env bash
# A paste arrives faster than the program reads keys: at an entry it is
# taken whole (up to the line's 255 characters), without a bell; keys typed
# ahead during the drawing keep the 15-key limit and ring for the rest.
source "$(dirname "${BASH_SOURCE[0]}")/terminal_helpers.bash"

start_program
wait_for "Frequency Ratio (Vert/Hor) = ?"

# 20 characters in one go; the first 15 alone would read as 0.
bells=$(bell_count)
type_text "000000000000000012.5"
wait_for "? 000000000000000012.5"
press Enter
wait_for "Initial Phase Diff. (Deg)  = ?"
# A bell for a dropped key would have been sounded with the echo.
sleep 0.5
[ "$(bell_count)" = "$bells" ] || fail "the paste at the ratio question rang the bell"

# 300 characters: the line keeps the first 255 and refuses the rest.
pasted=$(printf '0123456789%.0s' $(seq 30))
type_text "$pasted"
wait_for_bell_after "$bells"
expected="${pasted:0:255}"
echoed() { [ "$(row 15 | cut -c46-80)$(row 16)$(row 17)$(row 18 | cut -c1-60)" = "$expected" ]; }
poll "the 300-character paste echoed as its first 255" echoed
[ -z "$(row 18 | cut -c61- | tr -d ' ')" ] || fail "more than 255 characters in the line: $(row 18)"

# Esc erases the line (a lone Esc once nothing follows it); the phase is
# typed as usual.
press Escape
wait_for_row 16 '^ *$'  # Esc erased the line
answer "Initial Phase Diff. (Deg)  = ?" 90
wait_for "(S)et  or  (A)utomatic  ?"
type_text s
answer_period 2
type_text x
wait_for "Freq.Ratio ="
[[ "$(row 23)" == "Freq.Ratio = 12.5  Init.Phase = 90"* ]] || fail "row 23: $(row 23)"

# The drawing takes one key per segment: a burst of 200 fills the buffer
# before it has taken many, and the rest ring the bell.
bells=$(bell_count)
type_text "$(printf 'm%.0s' $(seq 200))"
wait_for_bell_after "$bells"

# E ends the run once the buffer has room again (an E that finds it still
# full is dropped like the rest).
ended_after_e() {
  [ -s "$work/status" ] && return 0
  type_text e
  sleep 0.4
  return 1
}
poll "E to end the run" ended_after_e
status=$(wait_exit)
[ "$status" = 0 ] || fail "exit status $status after E"
expect_terminal_given_back
echo PASS
