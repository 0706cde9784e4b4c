#!/usr/bin/env bash
# A run-time error stop during the drawing with the picture as an image
# (sixel chosen by hand; tmux shows none of it, only the text): the report
# and the key prompt show as text on the status rows, a key ends the run
# with status 1 and the report on standard error, and the terminal is given
# back as it was.
source "$(dirname "${BASH_SOURCE[0]}")/terminal_helpers.bash"
tool=$(dirname "$binary")/tests/terminal_error_tool
[ -x "$tool" ] || fail "$tool not built"
binary=$tool

start_program_with "LISSAJOUS_GRAPHICS=sixel"
wait_for "Hit any key to return to system"
wait_for "Illegal function call"
# The image was sent before the report: sixel images, each ended.
grep -qF $'\eP' "$work/output" || fail "no sixel image was sent"
press x
status=$(wait_exit)
[ "$status" = 1 ] || fail "exit status $status after the error stop"
grep -qF "Illegal function call" "$work/stderr" || fail "no report on standard error: $(cat "$work/stderr")"
expect_terminal_given_back
# The last image is gone: the screen was cleared after it, before the
# alternate screen was left.
tail_after_image=$(perl -0777 -ne '$i = rindex($_, "\eP"); $j = index($_, "\e\\", $i); print substr($_, $j + 2) if $j >= 0' "$work/output")
[[ "$tail_after_image" == *$'\e[2J'*$'\e[?1049l'* ]] || fail "the screen was not cleared after the last image"
screen_lacks "Illegal function call" || fail "the report is still on the screen"
echo PASS
