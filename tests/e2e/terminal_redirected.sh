#!/usr/bin/env bash
# Standard input from a file: the dialogue reads its answers from it, and the
# screen still shows in the terminal. Running out of input during an entry is
# a run-time error (exit status 1, the report also on standard error);
# running out while the figure is drawn ends the run as E does.
source "$(dirname "${BASH_SOURCE[0]}")/terminal_helpers.bash"

run_with_input() {  # the input text; waits for the end (status in $status)
  printf '%b' "$1" >"$work/input"
  rm -f "$work/status" "$work/stderr"
  cat >"$work/wrapper" <<WRAPPER
stty -g >"$work/modes-before"
env -u DISPLAY -u WAYLAND_DISPLAY LANG=C.UTF-8 "$binary" <"$work/input" 2>"$work/stderr" && status=0 || status=\$?
stty -g >"$work/modes-after"
echo \$status >"$work/status"
exec sleep 600
WRAPPER
  # A server of its own for each run.
  tmux_ kill-server 2>/dev/null || true
  socket="$socket-x"
  : >"$work/output"
  tmux_ new-session -d -x 80 -y 25 "sh $work/wrapper"
  tmux_ pipe-pane -o "cat >>$work/output"
  status=$(wait_exit)
}

# Only the ratio: the phase entry meets the end of the input.
run_with_input '1.5\n'
[ "$status" = 1 ] || fail "exit status $status when the input ended during an entry"
grep -qE '^Input past end of file in module KOVRANT  at address [0-9A-F]{4}:[0-9A-F]{4}$' "$work/stderr" \
  || fail "no report line on standard error: $(cat "$work/stderr")"
expect_terminal_given_back

# A whole dialogue (S, the period, the start key), then the drawing polls
# the input, finds its end and ends the run.
run_with_input '1.5\r\n90\nS2\nx'
[ "$status" = 0 ] || fail "exit status $status when the input ended during the drawing"
[ ! -s "$work/stderr" ] || fail "unexpected standard error: $(cat "$work/stderr")"
expect_terminal_given_back
echo PASS
