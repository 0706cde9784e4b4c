# Shared by the window_*.sh end-to-end tests: a private Xvfb server, the
# program's window driven with xdotool, and screenshots compared with the
# model's own picture. Sourced, not run.
set -euo pipefail

binary=${1:?usage: $0 path/to/lissajous}
binary=$(cd "$(dirname "$binary")" && pwd)/$(basename "$binary")
tools=$(dirname "$binary")/tests
reference=$tools/window_reference
close_tool=$tools/window_close_tool
timeout_seconds=${E2E_TIMEOUT:-60}
title="Lissajous Figures"
work=$(mktemp -d)
xvfb_pid=
wm_pid=
program_pid=
runner_pid=

for tool in Xvfb evilwm xprop xdotool import tmux; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed" >&2; exit 1; }
done
for tool in "$reference" "$close_tool"; do
  [ -x "$tool" ] || { echo "FAIL: $tool not built (LISSAJOUS_WINDOW off?)" >&2; exit 1; }
done

# Under LeakSanitizer: D-Bus, which SDL opens, keeps its memory by design.
printf 'leak:libdbus-1.so\n' >"$work/lsan.supp"
export LSAN_OPTIONS=${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$work/lsan.supp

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

# Polls a command until it succeeds.
poll() {
  local what=$1 deadline=$((SECONDS + timeout_seconds))
  shift
  until "$@"; do
    [ $SECONDS -ge $deadline ] && fail "timed out: $what"
    sleep 0.1
  done
}

# A server of its own on a free display number; the screen is wider than
# 4:3, so that full screen letterboxes.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 "${1:-1600x1000x24}" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  poll "Xvfb start" test -s "$work/display"
  export DISPLAY=:$(head -n1 "$work/display")
  unset WAYLAND_DISPLAY
  # A small window manager: full screen is a request to it. It must be up
  # before the window is: one that takes over a window just being mapped
  # makes SDL's own focus call fail.
  evilwm >"$work/wm.log" 2>&1 &
  wm_pid=$!
  poll "the window manager" wm_running
}
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }

start_program() {
  (
    # Under AddressSanitizer: the X libraries that SDL loads keep a few
    # hundred bytes to the end, in libraries already unloaded then, which
    # no suppression can name. Memory errors are still caught.
    ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
      "$binary" </dev/null >"$work/stdout" 2>"$work/stderr" &
    echo $! >"$work/pid"
    wait $! && status=0 || status=$?
    echo "$status" >"$work/status"
  ) &
  runner_pid=$!
  poll "program start" test -s "$work/pid"
  program_pid=$(cat "$work/pid")
}

find_window() { xdotool search --name "^$title\$" 2>/dev/null | head -n1 >"$work/window" && [ -s "$work/window" ]; }

wait_window() {
  poll "the window to appear" find_window
  window=$(cat "$work/window")
  poll "window focus" xdotool windowfocus --sync "$window"
}

geometry() { xdotool getwindowgeometry "$window" | sed -n 's/ *Geometry: //p'; }
has_geometry() { [ "$(geometry)" = "$1" ]; }
wait_geometry() { poll "window size $1 (is $(geometry))" has_geometry "$1"; }

type_text() { xdotool type --delay 40 -- "$1"; }
press() { xdotool key --delay 40 "$@"; }

shot() { import -silent -window "$window" -depth 8 "ppm:$work/shot.ppm" 2>/dev/null; }

# Compares screenshots with the model's picture after the same keys, until
# one matches: the window may not have caught up yet.
picture_matches() {
  shot && "$reference" compare "$work/shot.ppm" --save "$work/expected.ppm" "$@" >"$work/compare" 2>&1
}
expect_picture() {
  local what=$1
  shift
  local deadline=$((SECONDS + timeout_seconds))
  until picture_matches "$@"; do
    [ $SECONDS -ge $deadline ] && fail "$what: $(cat "$work/compare")"
    sleep 0.2
  done
  echo "ok: $what ($(cat "$work/compare"))"
}

# Pixels of one colour (r,g,b) in the last screenshot.
colour_count() {
  "$reference" colours "$work/shot.ppm" | awk -v c="$1" '$1 == c { print $2; found = 1 } END { if (!found) print 0 }'
}
expect_colour() {
  local colour=$1 least=$2 what=$3 count
  count=$(colour_count "$colour")
  [ "$count" -ge "$least" ] || fail "$what: $count pixels of $colour, wanted at least $least"
  echo "ok: $what ($count pixels of $colour)"
}

# 6-bit register values as the window shows them.
intensity() { echo $((($1 * 255 + 31) / 63)); }
rgb6() { echo "$(intensity "$1"),$(intensity "$2"),$(intensity "$3")"; }

close_window() { "$close_tool" "$window"; }

wait_exit() {
  poll "the program to end" test -s "$work/status"
  program_pid=
  cat "$work/status"
}

# As start_xvfb, with no window manager: the window's requests go straight
# to the server, and nobody answers a request for full screen.
start_bare_xvfb() {
  Xvfb -displayfd 3 -screen 0 "${1:-1600x1000x24}" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  poll "Xvfb start" test -s "$work/display"
  export DISPLAY=:$(head -n1 "$work/display")
  unset WAYLAND_DISPLAY
}
