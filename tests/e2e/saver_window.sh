#!/usr/bin/env bash
# The screen saver's hack under Xvfb: the picture alone in a window that
# another program made (--window-id) and in the root window (--root), each
# screenshot compared pixel by pixel with the model's picture; SIGTERM and
# the window going away end it with status 0, a window that does not exist
# is refused with status 2.
source "$(dirname "${BASH_SOURCE[0]}")/window_helpers.bash"

saver_tool=$tools/saver_window_tool
[ -x "$saver_tool" ] || fail "$saver_tool not built"
unset XSCREENSAVER_WINDOW
start_bare_xvfb 1024x768x24

# One colour for the whole run: the closed figure stands still at once.
answers=(--ratio 1.5 --phase 90 --period 32767 --speed U)
# shellcheck disable=SC2054  # one step, its values separated by commas
steps=(--ratio=1.5 --phase=90 --period=32767 --speed=U idle:2000)

# A window of another program's, wider than 4:3: the picture is letterboxed.
coproc TOOL { "$saver_tool" 800x500; }
read -r given <&"${TOOL[0]}"
[ -n "$given" ] || fail "no window from $saver_tool"
start_program --window-id "$given" "${answers[@]}"
window=$given
expect_picture "the figure in the given window" "${steps[@]}"
expect_colour "0,0,0" $((2 * 66 * 500)) "black bars beside the 4:3 picture"

# SIGTERM, as the saver ends its hack: at once, status 0.
started=$(date +%s%N)
kill -TERM "$program_pid"
status=$(poll_interval=0.005 wait_exit)
elapsed=$((($(date +%s%N) - started) / 1000000))
[ "$status" = 0 ] || fail "exit status $status after SIGTERM"
[ "$elapsed" -le 100 ] || fail "SIGTERM took $elapsed ms to end it"
[ ! -s "$work/stderr" ] || fail "the program wrote to standard error"
window_exists || fail "the window went with the program"
echo "ok: SIGTERM ends it in $elapsed ms with status 0, the window left standing"

# The window going away ends it too.
start_program --window-id "$((given))" "${answers[@]}"
window=$given
expect_picture "the figure again (the id in decimal)" "${steps[@]}"
echo destroy >&"${TOOL[1]}"
read -r _ <&"${TOOL[0]}"
status=$(wait_exit)
[ "$status" = 0 ] || fail "exit status $status after the window went away"
[ ! -s "$work/stderr" ] || fail "the program wrote to standard error"
echo "ok: the window going away ends it with status 0"

# A window that is not there.
set +e
"$binary" --window-id "$given" "${answers[@]}" >"$work/stdout" 2>"$work/stderr"
status=$?
set -e
[ "$status" = 2 ] || fail "exit status $status for a window that does not exist"
grep -qx "lissajous: there is no window $given on the display $DISPLAY" "$work/stderr" ||
  fail "the message for a window that does not exist: $(cat "$work/stderr")"
echo "ok: a window that does not exist: $(cat "$work/stderr")"

# The root window, 4:3 already, and without the status rows.
start_program --root --no-status "${answers[@]}"
window=$(xwininfo -root | awk '/Window id:/ { print $4 }')
expect_picture "the figure on the root window, no status rows" --ratio=1.5 --phase=90 --period=32767 --speed=U --no-status idle:2000
kill -INT "$program_pid"
status=$(wait_exit)
[ "$status" = 0 ] || fail "exit status $status after SIGINT"
echo "ok: SIGINT ends it with status 0"
# The window's maker ends before the server does.
tool_pid=$TOOL_PID
eval "exec ${TOOL[1]}>&-"
wait "$tool_pid" || true
