#!/usr/bin/env bash
# A signal whose default action ends the process ends the run as closing
# the window does; then the process ends by that same signal.
source "$(dirname "${BASH_SOURCE[0]}")/window_helpers.bash"

start_xvfb
for signal in TERM INT HUP QUIT USR1 PIPE RTMIN; do
  start_program
  wait_window
  expect_picture "window up before SIG$signal"
  kill -s "$signal" "$program_pid" 2>/dev/null || fail "the program ended before SIG$signal"
  status=$(wait_exit)
  number=$(kill -l "$signal")
  [ "$(cat "$work/signal")" = "$number" ] || fail "ended by signal '$(cat "$work/signal")' (status $status), expected $number"
  [ "$status" = $((128 + number)) ] || fail "exit status $status after SIG$signal, wanted $((128 + number))"
  [ ! -s "$work/stderr" ] || fail "the program wrote to standard error after SIG$signal"
  poll "the window to go after SIG$signal" sh -c "! xdotool search --name '^$title\$' >/dev/null 2>&1"
  echo "ok: SIG$signal ends the run and then the process"
done
