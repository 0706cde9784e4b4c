#!/usr/bin/env bash
# A termination signal ends the run as closing the window does, and the
# exit status tells which signal it was.
source "$(dirname "${BASH_SOURCE[0]}")/window_helpers.bash"

start_xvfb
for signal in TERM INT HUP; do
  start_program
  wait_window
  expect_picture "window up before SIG$signal"
  kill -s "$signal" "$program_pid" 2>/dev/null || fail "the program ended before SIG$signal"
  status=$(wait_exit)
  expected=$((128 + $(kill -l "$signal")))
  [ "$status" = "$expected" ] || fail "exit status $status after SIG$signal, wanted $expected"
  [ ! -s "$work/stderr" ] || fail "the program wrote to standard error after SIG$signal"
  poll "the window to go after SIG$signal" sh -c "! xdotool search --name '^$title\$' >/dev/null 2>&1"
  echo "ok: SIG$signal ends the run with status $status"
done
