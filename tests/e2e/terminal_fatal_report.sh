#!/usr/bin/env bash
# A fault that ends the process while the screen is the program's (an
# exception that nothing catches, an abort with a report of its own): the
# report, written to standard error on the terminal, is on the terminal
# given back instead of lost with the alternate screen.
source "$(dirname "${BASH_SOURCE[0]}")/terminal_helpers.bash"
program=$(dirname "$binary")/tests/terminal_error_tool
[ -x "$program" ] || fail "$program not built"
program_stderr=pane

# fault, then the lines of its report
check_fault() {
  local fault=$1 line
  shift
  start_program_with "" "" 80 25 "$fault"
  wait_for "LISSAJOUS FIGURES"
  press x
  status=$(wait_exit)
  [ "$status" = 134 ] || fail "exit status $status after the $fault fault"
  [ "$(cat "$work/signal")" = 6 ] || fail "ended by signal $(cat "$work/signal"), not SIGABRT"
  expect_terminal_given_back
  for line in "$@"; do wait_for "$line"; done
  screen_lacks "LISSAJOUS FIGURES" || fail "the program's screen is still shown"
  echo "ok: the report of the $fault fault on the terminal given back"
}

check_fault uncaught "terminate called after throwing an instance of 'std::runtime_error'" \
  "what():  a fault that nothing catches"
check_fault abort "terminal_error_tool: the program's own check failed"
echo PASS
