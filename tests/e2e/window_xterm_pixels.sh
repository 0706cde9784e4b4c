#!/usr/bin/env bash
# The terminal front end in xterm as a VT340 (sixel graphics) under Xvfb:
# the dialogue typed with xdotool, the figure's image compared pixel by
# pixel with the model's picture at the scale used (also after a resize),
# and the terminal left with no image after E and after a signal.
source "$(dirname "${BASH_SOURCE[0]}")/window_helpers.bash"
command -v xterm >/dev/null || fail "xterm is not installed"

columns=120 rows=50
xterm_pid=
stop_xterm() {
  [ -n "$xterm_pid" ] && kill "$xterm_pid" 2>/dev/null || true
  [ -n "$xterm_pid" ] && wait "$xterm_pid" 2>/dev/null || true
  xterm_pid=
}
trap 'stop_xterm; cleanup' EXIT

# The program in a fresh xterm, without the X display (the terminal front
# end, as over ssh); the shell waits after it so that the screen it leaves
# can be looked at.
start_in_xterm() {
  rm -f "$work/status" "$work/pid"
  cat >"$work/inner.sh" <<INNER
env -u DISPLAY LANG=C.UTF-8 sh -c 'echo \$\$ >"\$1"; exec "\$0"' "$binary" "$work/pid" 2>"$work/stderr" \
  && status=0 || status=\$?
echo \$status >"$work/status"
exec sleep 600
INNER
  xterm -ti vt340 -xrm 'XTerm*decTerminalID: vt340' -xrm 'XTerm*numColorRegisters: 256' -b 0 -fn fixed \
    -geometry "${columns}x${rows}" -title lissajous-xterm -e sh "$work/inner.sh" 2>"$work/xterm.log" &
  xterm_pid=$!
  poll "the xterm window" find_xterm
  poll "the program's pid" test -s "$work/pid"
  poll "window focus" xdotool windowfocus --sync "$window"
  local size width height
  size=$(xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
  width=${size%x*} height=${size#*x}
  cell="$((width / columns))x$((height / rows))"
}
find_xterm() {
  window=$(xdotool search --onlyvisible --name '^lissajous-xterm$' 2>/dev/null | head -n1)
  [ -n "$window" ]
}

terminal_matches() {
  shot && "$reference" terminal "$work/shot.ppm" --cells "${columns}x${rows}" --cell "$cell" \
    --save "$work/expected.ppm" "$@" >"$work/compare" 2>&1
}
expect_image() {
  local what=$1 deadline=$((SECONDS + timeout_seconds))
  shift
  until terminal_matches "$@"; do
    [ -s "$work/status" ] && fail "the program ended with status $(cat "$work/status") before: $what"
    [ $SECONDS -ge $deadline ] && fail "$what: $(cat "$work/compare")"
    sleep 0.2
  done
  echo "ok: $what ($(cat "$work/compare"))"
}

# Nothing on the screen but xterm's own black and white.
expect_no_image() {
  local what=$1 deadline=$((SECONDS + timeout_seconds)) others
  until shot && others=$("$reference" colours "$work/shot.ppm" | awk '$1 != "0,0,0" && $1 != "255,255,255" { n += $2 } END { print n + 0 }') &&
    [ "$others" -eq 0 ]; do
    [ $SECONDS -ge $deadline ] && fail "$what: $others pixels in other colours"
    sleep 0.2
  done
  echo "ok: $what"
}

wait_status() {
  poll "the program to end" test -s "$work/status"
  cat "$work/status"
}

start_xvfb 1280x1024x24
steps=(text:1.5 enter text:90 enter text:s text:32767 enter space text:u idle:2000)

start_in_xterm
echo "xterm: ${columns}x${rows} cells of $cell pixels"
# Typed ahead: the dialogue takes the answers as they come.
type_text "1.5"; press Return
type_text "90"; press Return
type_text "s32767"; press Return
press space
# At medium speed the figure grows over a second or two, sent as bands of
# the rows that changed, drawn over the image before them.
expect_image "the figure drawn at medium speed, band by band" "${steps[@]}"
type_text u
expect_image "the figure at ultrafast speed" "${steps[@]}"
# Smaller: the image at the next multiple down, and nothing left of the
# larger one.
columns=90 rows=40
xdotool windowsize "$window" $((90 * ${cell%x*})) $((40 * ${cell#*x}))
expect_image "resized to ${columns}x${rows} cells" "${steps[@]}" text:m idle:2000
type_text e
[ "$(wait_status)" = 0 ] || fail "exit status $(cat "$work/status") after E"
expect_no_image "no image left after E"
[ ! -s "$work/stderr" ] || fail "the program wrote to standard error: $(cat "$work/stderr")"
stop_xterm

start_in_xterm
type_text "1.5"; press Return
type_text "90"; press Return
type_text "s32767"; press Return
press space
type_text u
expect_image "the figure again" "${steps[@]}"
kill -TERM "$(cat "$work/pid")"
[ "$(wait_status)" = 143 ] || fail "exit status $(cat "$work/status") after SIGTERM"
expect_no_image "no image left after SIGTERM"
stop_xterm
