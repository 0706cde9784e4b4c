#!/usr/bin/env bash
# --snapshot from the command line, with no terminal and no display: the
# file is a 320x200 (or scaled) indexed PNG, status 0; a file that cannot
# be written says why, status 1, and leaves nothing; a refused combination,
# status 2.
set -euo pipefail
binary=${1:?usage: $0 path/to/lissajous}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

run() {  # expected status, then the arguments
  local expected=$1 status=0
  shift
  setsid -w env -u DISPLAY -u WAYLAND_DISPLAY "$binary" "$@" </dev/null >"$work/out" 2>"$work/err" || status=$?
  [ "$status" = "$expected" ] || fail "$* ended with status $status, not $expected: $(cat "$work/err")"
  [ ! -s "$work/out" ] || fail "$*: output on standard output"
}

mkdir "$work/pictures"
run 0 --snapshot "$work/pictures/figure.png" --ratio 1.5 --phase 90 --period 2
[ ! -s "$work/err" ] || fail "a snapshot written, and a message: $(cat "$work/err")"
identify -format '%w %h %[type] %m\n' "$work/pictures/figure.png" | grep -qx '320 200 Palette PNG' ||
  fail "not a 320x200 indexed PNG: $(identify "$work/pictures/figure.png")"
run 0 --snapshot="$work/pictures/large.png" --ratio=1.5 --phase=90 --auto --scale=3 --no-status
identify -format '%w %h\n' "$work/pictures/large.png" | grep -qx '960 600' || fail "--scale 3 is not 960x600"
echo "ok: the pictures written"

# The same picture again, through a file that exists: replaced whole.
cp "$work/pictures/figure.png" "$work/pictures/before.png"
run 0 --snapshot "$work/pictures/figure.png" --ratio 3.7 --phase 0 --period 10
cmp -s "$work/pictures/figure.png" "$work/pictures/before.png" && fail "the file was not replaced"

run 1 --snapshot "$work/missing/figure.png" --ratio 1.5 --phase 90 --period 2
grep -qx "lissajous: cannot write $work/missing/figure.png: No such file or directory" "$work/err" ||
  fail "the message: $(cat "$work/err")"
mkdir "$work/pictures/folder.png"
run 1 --snapshot "$work/pictures/folder.png" --ratio 1.5 --phase 90 --period 2
grep -qx "lissajous: cannot write $work/pictures/folder.png: Is a directory" "$work/err" ||
  fail "the message: $(cat "$work/err")"
leftover=$(find "$work/pictures" -mindepth 1 -not -name figure.png -not -name large.png -not -name before.png \
  -not -name folder.png)
[ -z "$leftover" ] || fail "left behind: $leftover"
echo "ok: a file that cannot be written: status 1, the reason, nothing left"

run 2 --snapshot "$work/pictures/x.png" --ratio 1.5
grep -q "needs --ratio, --phase and --period or --auto" "$work/err" || fail "the message: $(cat "$work/err")"
echo PASS
