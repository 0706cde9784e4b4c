#!/usr/bin/env bash
# The display goes away under the window: the X server killed during the
# dialogue and during the drawing, and the window's connection cut by the
# server. The run ends at once, with one line on standard error and status 1.
source "$(dirname "${BASH_SOURCE[0]}")/window_helpers.bash"

expect_lost_display() {  # what, start time, display
  expect_end_message "$1" "$2" "lissajous: the connection to the X display $3 was lost"
}

# Reaped quietly: the shell would report the killed server.
reap_server() { wait "$xvfb_pid" 2>/dev/null || true; }

# No window manager: one would go down with the server and report it.
fresh_run() {
  rm -f "$work/status" "$work/pid" "$work/stderr" "$work/display"
  start_bare_xvfb
  start_program
  wait_window
}

# The server shut down (SIGTERM) while the program waits at its first question.
fresh_run
expect_picture "the ratio prompt"
started=$(date +%s%N)
kill -TERM "$xvfb_pid"
expect_lost_display "server shut down during the dialogue" "$started" "$DISPLAY"
reap_server

# The server killed outright while the figure is drawn.
fresh_run
type_text 1.5
press Return
type_text 90
press Return
type_text s
type_text 2
press Return
press space
drawing_shown() { shot && [ "$(colour_count "$(rgb6 24 48 24)")" -gt 1000 ]; }
poll "the status rows of the drawing" drawing_shown
started=$(date +%s%N)
disown "$xvfb_pid"  # no "Killed" report from the shell
kill -KILL "$xvfb_pid"
expect_lost_display "server killed during the drawing" "$started" "$DISPLAY"
reap_server

# The server cuts the window's connection (the server itself stays).
fresh_run
expect_picture "the ratio prompt, before the connection is cut"
started=$(date +%s%N)
xdotool windowkill "$window"
expect_lost_display "connection cut by the server" "$started" "$DISPLAY"
