#!/usr/bin/env bash
# Answers on the command line: all three draw at once, some leave the rest
# to the dialogue, a refused value stops before any screen opens.
source "$(dirname "${BASH_SOURCE[0]}")/terminal_helpers.bash"

# All three answers: the drawing at once, the status rows naming them.
start_program_args --terminal --ratio 1.5 --phase 90 --period 2 --speed U
wait_for "Freq.Ratio = 1.5  Init.Phase = 90"
wait_for "ColorCycle = 2  (E)nd"
# Speed U from the start: no factor at the first wrap.
wait_for "Delay Factor =  (none)"
grep -qF "Frequency Ratio" "$work/output" && fail "the dialogue was shown"
type_text E
status=$(wait_exit)
[ "$status" = 0 ] || fail "exit status $status"
expect_terminal_given_back

# Some answers: the dialogue asks for the phase only, and the period found.
start_program_args --ratio=1.5 --auto
wait_for "Initial Phase Diff. (Deg)  = ?"
screen >/dev/null
grep -qF "Frequency Ratio (Vert/Hor) =  1.5" "$work/screen" || fail "the given ratio is not shown"
answer "Initial Phase Diff. (Deg)  = ?" 0
wait_for "Color Change Cycle Period =  2"
grep -qF "(S)et  or  (A)utomatic" "$work/output" && fail "the period was asked for"
wait_for "Any key to start  . . ."
press Space
wait_for "ColorCycle = 2  (E)nd"
type_text e
status=$(wait_exit)
[ "$status" = 0 ] || fail "exit status $status"
expect_terminal_given_back

# A refused value: the dialogue's range text, status 2, the terminal untouched.
for case in "--ratio 400|--ratio 400: Enter a number from 0 to 360" \
  "--period=0|--period 0: Enter a whole number from 1 to 32767" \
  "--speed X|--speed X: Enter one of U, F, M or S" \
  "--bogus|unknown option '--bogus' (see 'lissajous --help')"; do
  arguments=${case%%|*} expected=${case#*|}
  # shellcheck disable=SC2086
  "$binary" $arguments >"$work/stdout" 2>"$work/stderr" && status=0 || status=$?
  [ "$status" = 2 ] || fail "$arguments: exit status $status"
  [ "$(cat "$work/stderr")" = "lissajous: $expected" ] || fail "$arguments: stderr: $(cat "$work/stderr")"
  [ -s "$work/stdout" ] && fail "$arguments: wrote to standard output"
done

# --help and --version: standard output, status 0, no screen.
"$binary" --help >"$work/stdout" 2>"$work/stderr" </dev/null || fail "--help failed"
grep -q "^Usage: lissajous" "$work/stdout" || fail "--help: no usage"
[ -s "$work/stderr" ] && fail "--help wrote to standard error"
grep -qF $'\e[' "$work/stdout" && fail "--help opened a screen"
[ "$("$binary" --version </dev/null)" = "lissajous $(sed -n 's/^project(lissajous VERSION \([0-9.]*\).*/\1/p' \
  "$(dirname "${BASH_SOURCE[0]}")/../../CMakeLists.txt")" ] || fail "--version"

# Output that cannot be written: why, status 1.
for option in help version; do
  "$binary" --$option >/dev/full 2>"$work/stderr" </dev/null && status=0 || status=$?
  [ "$status" = 1 ] || fail "--$option >/dev/full: status $status"
  [ "$(cat "$work/stderr")" = "lissajous: cannot write the $option: No space left on device" ] ||
    fail "--$option >/dev/full: stderr: $(cat "$work/stderr")"
done

# A front end asked for that cannot open: the reason, status 2.
env -u DISPLAY -u WAYLAND_DISPLAY "$binary" --window </dev/null >/dev/null 2>"$work/stderr" && status=0 || status=$?
[ "$status" = 2 ] || fail "--window without a display: status $status"
grep -qF "lissajous: --window: " "$work/stderr" || fail "--window: $(cat "$work/stderr")"
echo PASS
