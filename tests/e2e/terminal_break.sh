#!/usr/bin/env bash
# Ctrl+C is a key in the raw terminal: during an entry it is the break stop,
# repeated on the terminal given back.
source "$(dirname "${BASH_SOURCE[0]}")/terminal_helpers.bash"

start_program
wait_for "Frequency Ratio (Vert/Hor) = ?"
type_text "12"
press C-c
wait_for "? 12*Break*"
wait_for "Hit any key to return to system"
press x
status=$(wait_exit)
[ "$status" = 0 ] || fail "exit status $status after the break"
expect_terminal_given_back
# The terminal given back says why the run ended.
[ "$(cat "$work/stderr")" = "*Break*" ] || fail "standard error after the break: $(cat "$work/stderr")"
echo PASS
