# Shared by the end-to-end tests that run the terminal front end in a
# terminal emulator that shows images (xterm with sixel, kitty) under Xvfb:
# the program started in a fresh terminal window, screenshots compared with
# the model's picture at the scale used, and a check that no image is left.
# Sourced after window_helpers.bash; the test defines start_terminal_window
# (which starts the emulator on "$work/inner.sh" with the title
# lissajous-terminal at ${columns}x${rows} cells and sets terminal_pid) and
# sets protocol (sixel or kitty).

terminal_pid=
stop_terminal() {
  [ -n "$terminal_pid" ] && kill "$terminal_pid" 2>/dev/null || true
  [ -n "$terminal_pid" ] && wait "$terminal_pid" 2>/dev/null || true
  terminal_pid=
}
trap 'stop_terminal; cleanup' EXIT

# The program (or $program) in a fresh terminal window, without the X
# display (the terminal front end, as over ssh); the shell waits after it so
# that the screen it leaves can be looked at. The tty's own echo is off:
# keys typed ahead before the program takes the terminal would otherwise be
# echoed on the main screen, and a TrueType font's grey edges are taken for
# an image left behind.
start_in_terminal() {
  rm -f "$work/status" "$work/pid"
  cat >"$work/inner.sh" <<INNER
stty -echo
env -u DISPLAY LANG=C.UTF-8 sh -c 'echo \$\$ >"\$1"; exec "\$0"' "${program:-$binary}" "$work/pid" 2>"$work/stderr" \
  && status=0 || status=\$?
echo \$status >"$work/status"
exec sleep 600
INNER
  start_terminal_window
  poll "the terminal's window" find_terminal
  poll "the program's pid" test -s "$work/pid"
  poll "window focus" xdotool windowfocus --sync "$window"
  local size width height
  size=$(xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
  width=${size%x*} height=${size#*x}
  cell="$((width / columns))x$((height / rows))"
}
find_terminal() {
  window=$(xdotool search --onlyvisible --name '^lissajous-terminal$' 2>/dev/null | head -n1)
  [ -n "$window" ]
}

terminal_matches() {
  shot && "$reference" terminal "$work/shot.ppm" --cells "${columns}x${rows}" --cell "$cell" --protocol "${protocol:?}" \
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

# Nothing on the screen but the terminal's own black and white.
expect_no_image() {
  local what=$1 deadline=$((SECONDS + timeout_seconds)) others
  until shot && others=$("$reference" colours "$work/shot.ppm" | awk '$1 != "0,0,0" && $1 != "255,255,255" { n += $2 } END { print n + 0 }') &&
    [ "$others" -eq 0 ]; do
    [ $SECONDS -ge $deadline ] && fail "$what: $others pixels in other colours"
    sleep 0.2
  done
  echo "ok: $what"
}

# At least this many pixels in colours other than the terminal's own.
other_colours() {
  shot && last_seen=$("$reference" colours "$work/shot.ppm" | awk '$1 != "0,0,0" && $1 != "255,255,255" { n += $2 } END { print n + 0 }') &&
    [ "$last_seen" -ge "$1" ]
}

wait_status() {
  poll "the program to end" test -s "$work/status"
  cat "$work/status"
}

# The dialogue typed ahead: the program takes the answers as they come.
type_dialogue() {
  type_text "1.5"; press Return
  type_text "90"; press Return
  type_text "s32767"; press Return
  press space
}
# The keys of type_dialogue and a while at U, for the reference.
steps=(text:1.5 enter text:90 enter text:s text:32767 enter space text:u idle:2000)

# The whole run: the figure drawn band by band and at U, resized to the
# next multiple down, no image left after E; then again, and no image left
# after SIGTERM.
check_images_in_terminal() {
  start_in_terminal
  echo "${columns}x${rows} cells of $cell pixels"
  type_dialogue
  # At medium speed the figure grows over a second or two, sent as bands of
  # the rows that changed.
  expect_image "the figure drawn at medium speed, band by band" "${steps[@]}"
  type_text u
  expect_image "the figure at ultrafast speed" "${steps[@]}"
  # Smaller: the image at the next multiple down, and nothing left of the
  # larger one.
  local full_columns=$columns full_rows=$rows
  columns=90 rows=40
  xdotool windowsize "$window" $((columns * ${cell%x*})) $((rows * ${cell#*x}))
  expect_image "resized to ${columns}x${rows} cells" "${steps[@]}" text:m idle:2000
  type_text e
  [ "$(wait_status)" = 0 ] || fail "exit status $(cat "$work/status") after E"
  expect_no_image "no image left after E"
  [ ! -s "$work/stderr" ] || fail "the program wrote to standard error: $(cat "$work/stderr")"
  stop_terminal

  columns=$full_columns rows=$full_rows
  start_in_terminal
  type_dialogue
  type_text u
  expect_image "the figure again" "${steps[@]}"
  kill -TERM "$(cat "$work/pid")"
  [ "$(wait_status)" = 143 ] || fail "exit status $(cat "$work/status") after SIGTERM"
  expect_no_image "no image left after SIGTERM"
  stop_terminal
}

# A run-time error stop during the drawing (terminal_error_tool): the
# figure stays on the screen during the key wait; the key ends the run with
# status 1, the report on standard error and no image left.
check_error_stop_in_terminal() {
  program=$tools/terminal_error_tool
  [ -x "$program" ] || fail "$program not built"
  start_in_terminal
  poll_program "the figure during the error stop's key wait" other_colours 2000
  echo "ok: the figure stays during the error stop's key wait ($last_seen pixels)"
  press x
  [ "$(wait_status)" = 1 ] || fail "exit status $(cat "$work/status") after the error stop"
  grep -qF "Illegal function call" "$work/stderr" || fail "no report on standard error"
  expect_no_image "no image left after the error stop"
  stop_terminal
  program=
}
