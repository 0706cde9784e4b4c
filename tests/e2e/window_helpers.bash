# Shared by the window_*.sh end-to-end tests: a private Xvfb server, the
# program's window driven with xdotool, and screenshots compared with the
# model's own picture. Sourced, not run.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"

tools=$(dirname "$binary")/tests
reference=$tools/window_reference
close_tool=$tools/window_close_tool
timeout_seconds=${E2E_TIMEOUT:-60}
title="Lissajous Figures"
xvfb_pid=
wm_pid=
program_pid=
runner_pid=

for tool in Xvfb evilwm xprop xwininfo xdotool import tmux; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed" >&2; exit 1; }
done
for tool in "$reference" "$close_tool"; do
  [ -x "$tool" ] || { echo "FAIL: $tool not built (LISSAJOUS_WINDOW off?)" >&2; exit 1; }
done

# Under Xvfb SDL draws through Mesa's software renderer, which runs threads
# of its own (rendering, shader cache) whose locking ThreadSanitizer cannot
# see: it reports races inside Mesa and stops the program. Mesa renders on
# the calling thread then; the program's own threads are still checked.
export LP_NUM_THREADS=0 MESA_SHADER_CACHE_DISABLE=true

cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  [ -n "$runner_pid" ] && wait "$runner_pid" 2>/dev/null || true
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && wait "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  # A helper process's own log (see wait_helper).
  if [ -n "${helper_log:-}" ]; then
    echo "--- $helper's log ---" >&2
    cat "$helper_log" >&2
  fi
  if [ -s "$work/stderr" ]; then
    echo "--- program's standard error ---" >&2
    cat "$work/stderr" >&2
  fi
  # The last screenshot and the expected picture, for a look.
  if [ -f "$work/shot.ppm" ]; then
    local keep
    keep=$(mktemp -d /tmp/lissajous-window-e2e.XXXXXX)
    cp "$work"/*.ppm "$keep"/ 2>/dev/null || true
    echo "screenshots kept in $keep" >&2
  fi
  exit 1
}

# Polls a command about the running program's window; a program that has
# ended (a sanitizer report, say) fails at once, with its standard error.
# A check may leave what it saw in last_seen, for the message.
program_ended() { [ -s "$work/status" ] && echo "the program ended with status $(cat "$work/status")"; }
poll_program() {
  local poll_stop=program_ended
  poll "$@"
}

# Waits for a helper process (Xvfb, the window manager) to be ready. When it
# ends first or is never ready, its own log is shown.
helper_ended() { kill -0 "$helper_pid" 2>/dev/null || echo "$helper ended"; }
wait_helper() {  # what, pid, log file, then the check
  local helper=$1 helper_pid=$2 helper_log=$3 poll_stop=helper_ended
  shift 3
  poll "$helper to be ready" "$@"
}

# A server of its own on a free display number, with no window manager:
# the window's requests go straight to the server, and nobody answers a
# request for full screen. The screen is wider than 4:3, so that full screen
# letterboxes.
start_bare_xvfb() {
  Xvfb -displayfd 3 -screen 0 "${1:-1600x1000x24}" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  wait_helper Xvfb "$xvfb_pid" "$work/xvfb.log" test -s "$work/display"
  export DISPLAY=:$(head -n1 "$work/display")
  unset WAYLAND_DISPLAY
}

# As start_bare_xvfb, with a small window manager: full screen is a request
# to it. It must be up before the window is: one that takes over a window
# just being mapped makes SDL's own focus call fail. Its default font comes
# from a font package; "fixed" is the server's own, there on any machine.
start_xvfb() {
  start_bare_xvfb "$@"
  evilwm -fn fixed >"$work/wm.log" 2>&1 &
  wm_pid=$!
  wait_helper "the window manager" "$wm_pid" "$work/wm.log" wm_running
}
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }

# The exit status goes to $work/status and the signal that killed the
# program (0 when it exited) to $work/signal. The arguments are the
# program's options; run_as (an array) may name a command that runs it as
# another user.
run_as=()
start_program() {
  export signal_file="$work/signal"
  window=
  rm -f "$work/status" "$work/signal" "$work/pid"
  (
    ulimit -c 0
    # Under AddressSanitizer: the X libraries that SDL loads keep a few
    # hundred bytes to the end, in libraries already unloaded then, which
    # no suppression can name. Memory errors are still caught.
    ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 perl -e '
      system { $ARGV[0] } @ARGV;
      open my $out, ">", $ENV{signal_file} or die; print $out ($? & 127), "\n"; close $out;
      exit(($? & 127) ? 128 + ($? & 127) : $? >> 8)' \
      sh -c 'echo $$ >"$1.new"; mv "$1.new" "$1"; shift; exec "$@"' sh "$work/pid" ${run_as[@]+"${run_as[@]}"} "$binary" "$@" \
      </dev/null >"$work/stdout" 2>"$work/stderr" && status=0 || status=$?
    echo "$status" >"$work/status"
  ) &
  runner_pid=$!
  poll "program start" test -s "$work/pid"
  program_pid=$(cat "$work/pid")
}

# While SDL picks a renderer it makes, maps and destroys windows with the
# title, so the first one found may be about to go. The program's window is
# the one it draws into: mapped, managed by the window manager (when there
# is one) and showing the program's picture (after the keys given as for picture_matches). Once
# found, that window stays until the program ends.
drawn_window() {
  local id
  for id in $(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null); do
    window=$id
    { [ -z "$wm_pid" ] || managed; } && picture_matches "$@" && return 0
  done
  window=
  return 1
}
managed() { xprop -id "$window" WM_STATE 2>/dev/null | grep -q "window state: Normal"; }
window_exists() { xwininfo -id "$window" >/dev/null 2>&1; }

wait_window() {
  if [ -z "$window" ]; then
    poll_program "the program's window" drawn_window "$@"
    echo "$window" >"$work/window"
  fi
  window_exists || fail "the program's window $window is gone"
  poll_program "window focus" xdotool windowfocus --sync "$window"
}

geometry() { xdotool getwindowgeometry "$window" 2>/dev/null | sed -n 's/ *Geometry: //p'; }
has_geometry() { last_seen=$(geometry); [ "$last_seen" = "$1" ]; }
wait_geometry() { poll_program "window size $1" has_geometry "$1"; }

type_text() { xdotool type --delay 40 -- "$1"; }
press() { xdotool key --delay 40 "$@"; }

shot() { import -silent -window "$window" -depth 8 "ppm:$work/shot.ppm" 2>/dev/null; }

# Compares screenshots with the model's picture after the same keys, until
# one matches: the window may not have caught up yet.
picture_matches() {
  shot && "$reference" compare "$work/shot.ppm" --save "$work/expected.ppm" "$@" >"$work/compare" 2>&1
}
picture_seen() { picture_matches "$@" || { last_seen=$(cat "$work/compare"); return 1; }; }
expect_picture() {
  local what=$1 poll_interval=0.2
  shift
  poll_program "$what" picture_seen "$@"
  echo "ok: $what ($(cat "$work/compare"))"
}

# The last screenshot, for colour_count.
colour_image=shot.ppm

close_window() { "$close_tool" "$window"; }

# What a user gets once the window or the display is gone, and how fast:
# status 1 and the one line on standard error.
expect_end_message() {  # what, start time (date +%s%N), the line
  local what=$1 started=$2 expected=$3 status elapsed
  poll "$what: the program to end" test -s "$work/status"
  elapsed=$((($(date +%s%N) - started) / 1000000))
  status=$(cat "$work/status")
  program_pid=
  [ "$status" = 1 ] || fail "$what: exit status $status, wanted 1"
  [ "$(cat "$work/stderr")" = "$expected" ] ||
    fail "$what: standard error was not just '$expected' but:$(printf '\n'; head -c 4000 "$work/stderr")"
  # The poll above looks every 0.1 s.
  [ "$elapsed" -le "${E2E_END_LIMIT_MS:-600}" ] || fail "$what: the program took $elapsed ms to end"
  echo "ok: $what: status 1 after $elapsed ms, and one line on standard error"
}

wait_exit() {
  poll "the program to end" test -s "$work/status"
  program_pid=
  cat "$work/status"
}
