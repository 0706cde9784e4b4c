#!/usr/bin/env bash
# Standard input from a file: the dialogue reads its answers from it, and the
# screen still shows in the terminal. Running out of input during an entry is
# a run-time error (exit status 1, the report also on standard error);
# running out while the figure is drawn ends the run as E does.
source "$(dirname "${BASH_SOURCE[0]}")/terminal_helpers.bash"

run_with_input() {  # the input text; waits for the end (status in $status)
  printf '%b' "$1" >"$work/input"
  start_program_with "" "$work/input"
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

# Answers from a pipe that stays open: the program waits for more, and the
# keys of the terminal that shows it are not read. Ctrl+C and Ctrl+\ there
# end the run as SIGINT and SIGQUIT do, in an entry and in the drawing.
mkfifo "$work/fifo"
cases=(
  "C-c 2 1.5\\n"
  "C-\\ 3 1.5\\n"
  "C-c 2 1.5\\n90\\nS2\\nx"
  "C-\\ 3 1.5\\n90\\nS2\\nx"
)
for entry in "${cases[@]}"; do
  read -r key number answers <<<"$entry"
  start_program_with "" "$work/fifo"
  exec 3>"$work/fifo"
  printf '%b' "$answers" >&3
  case $answers in
    *x) wait_for "Freq.Ratio =" ;;
    *) wait_for "Initial Phase Diff. (Deg)  = ?" ;;
  esac
  press "$key"
  status=$(wait_exit)
  exec 3>&-
  [ "$(cat "$work/signal")" = "$number" ] || fail "$key ended with status $status, signal $(cat "$work/signal")"
  expect_terminal_given_back
  echo "ok: $key after $answers"
done
echo PASS
