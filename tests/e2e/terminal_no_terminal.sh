#!/usr/bin/env bash
# Without a controlling terminal and without a display there is nothing to
# show the screen on: exit status 2 and one line on standard error.
set -euo pipefail
binary=${1:?usage: $0 path/to/lissajous}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
setsid -w env -u DISPLAY -u WAYLAND_DISPLAY "$binary" </dev/null >"$work/out" 2>"$work/err" || status=$?
[ "$status" = 2 ] || { echo "FAIL: exit status $status, expected 2" >&2; exit 1; }
[ "$(wc -l <"$work/err")" = 1 ] || { echo "FAIL: standard error:" >&2; cat "$work/err" >&2; exit 1; }
[ ! -s "$work/out" ] || { echo "FAIL: output on standard output" >&2; exit 1; }
echo PASS
