#!/usr/bin/env bash
# Signals from outside end the run and give the terminal back; the exit
# status tells which signal it was.
source "$(dirname "${BASH_SOURCE[0]}")/terminal_helpers.bash"

# SIGTERM while the figure is drawn.
start_program
dialogue_until_start 1.5 90 2
press Enter
wait_for "Freq.Ratio ="
kill -TERM "$(program_pid)"
status=$(wait_exit)
[ "$status" = 143 ] || fail "exit status $status after SIGTERM"
expect_terminal_given_back

# SIGINT from outside during an entry (Ctrl+C on the keyboard is a key).
tmux_ kill-server
rm -f "$work/status" "$work/pid" "$work/output"
start_program
wait_for "Frequency Ratio (Vert/Hor) = ?"
type_text "3"
kill -INT "$(program_pid)"
status=$(wait_exit)
[ "$status" = 130 ] || fail "exit status $status after SIGINT"
expect_terminal_given_back
echo PASS
