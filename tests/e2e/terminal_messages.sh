#!/usr/bin/env bash
# A terminal that cannot address its cursor cannot hold the screen: one line
# naming TERM on standard error, exit status 2, the terminal left alone.
source "$(dirname "${BASH_SOURCE[0]}")/terminal_helpers.bash"

# An entry of its own that moves the cursor only by carriage return and
# line feed.
mkdir -p "$work/terminfo"
printf 'nocup|a terminal without cursor addressing,\n\tam, cols#80, lines#25, bel=^G, cr=\\r, cud1=\\n, ind=\\n,\n' >"$work/nocup.src"
tic -o "$work/terminfo" "$work/nocup.src" || fail "tic failed"

for term in dumb nocup; do
  start_program_with "TERM=$term TERMINFO=$work/terminfo"
  status=$(wait_exit)
  [ "$status" = 2 ] || fail "exit status $status with TERM=$term"
  [ "$(cat "$work/stderr")" = "lissajous: this terminal (TERM=$term) cannot show a full screen" ] \
    || fail "standard error with TERM=$term: $(cat "$work/stderr")"
  cmp -s "$work/modes-before" "$work/modes-after" || fail "tty modes changed with TERM=$term"
  [ ! -s "$work/output" ] || fail "output sent to the terminal with TERM=$term"
done
echo PASS
