#!/usr/bin/env bash
# Every signal whose default action ends the process ends the run, gives the
# terminal back, and then ends the process by that same signal.
source "$(dirname "${BASH_SOURCE[0]}")/terminal_helpers.bash"

# The terminal is back and the last thing sent to it is the leave sequence.
expect_ended_by() {  # signal number
  local status signal
  status=$(wait_exit)
  signal=$(cat "$work/signal")
  [ "$signal" = "$1" ] || fail "ended by signal '$signal' (status $status), expected $1"
  [ "$status" = $((128 + $1)) ] || fail "exit status $status, expected $((128 + $1))"
  expect_terminal_given_back
  [ "$(tail -c 8 "$work/output")" = $'\e[?1049l' ] || fail "output after the terminal was given back"
  [ ! -s "$work/stderr" ] || fail "standard error: $(cat "$work/stderr")"
}

# Where the signal comes: during an entry, or while the figure is drawn.
at_entry() {
  wait_for "Frequency Ratio (Vert/Hor) = ?"
  type_text "3"
}
while_drawing() {
  dialogue_until_start 1.5 90 2
  press Enter
  wait_for "Freq.Ratio ="
}

# signal name, its number, where
cases=(
  "TERM 15 while_drawing"
  "INT 2 at_entry"
  "HUP 1 at_entry"
  "QUIT 3 while_drawing"
  "USR1 10 at_entry"
  "USR2 12 while_drawing"
  "ALRM 14 at_entry"
  "PIPE 13 while_drawing"
  "XCPU 24 at_entry"
  "XFSZ 25 at_entry"
  "VTALRM 26 at_entry"
  "PROF 27 at_entry"
  "IO 29 at_entry"
  "PWR 30 at_entry"
  "RTMIN 34 while_drawing"
  "RTMAX 64 at_entry"
)
for entry in "${cases[@]}"; do
  read -r name number where <<<"$entry"
  start_program
  "$where"
  kill -s "$name" "$(program_pid)"
  expect_ended_by "$number" || exit 1
  echo "ok: SIG$name $where"
done

# A fault of the program itself: the same, from the signal handler.
start_program
at_entry
kill -s SEGV "$(program_pid)"
expect_ended_by 11
echo "ok: SIGSEGV"

# The terminal goes away while the figure is drawn: the program ends
# quietly (hang-up, and writes to a terminal that is gone), no process left.
start_program
while_drawing
pid=$(program_pid)
tmux_ kill-server
gone() { ! kill -0 "$pid" 2>/dev/null; }
timeout_seconds=5 poll "the program to end with its terminal" gone
[ ! -s "$work/stderr" ] || fail "standard error: $(cat "$work/stderr")"
echo "ok: terminal gone"
echo PASS
