#!/usr/bin/env bash
# A locale whose character set is not UTF-8 (LANG=C: ASCII): the program
# sends nothing but ASCII, the dialogue reads as before, and the picture is
# drawn in coloured blanks. tmux translates what it shows, so the check is
# on the bytes the program sent (the pane's output).
source "$(dirname "${BASH_SOURCE[0]}")/terminal_helpers.bash"

start_program_with "LC_ALL= LC_CTYPE= LANG=C"
dialogue_until_start 1.5 90 2
press Enter
wait_for "Freq.Ratio = 1.5  Init.Phase = 90"
wait_for "Delay Factor ="
sleep 0.5  # some of the figure drawn
tmux_ capture-pane -p -e -S 0 -E 19 >"$work/picture"
# Blanks only, in more than the one background colour.
[ -z "$(tmux_ capture-pane -p -S 0 -E 19 | tr -d ' \n')" ] || fail "characters in the picture: $(tmux_ capture-pane -p -S 0 -E 19)"
colours=$(grep -o $'\e\\[[0-9;]*m' "$work/picture" | sort -u | wc -l)
[ "$colours" -ge 3 ] || fail "the picture shows $colours colour settings"
type_text e
status=$(wait_exit)
[ "$status" = 0 ] || fail "exit status $status"
expect_terminal_given_back
if LC_ALL=C grep -q $'[\x80-\xff]' "$work/output"; then
  fail "bytes beyond ASCII sent: $(LC_ALL=C grep -o $'[\x80-\xff]' "$work/output" | head -c 40 | od -An -tx1)"
fi
echo PASS
