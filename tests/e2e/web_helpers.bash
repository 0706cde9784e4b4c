# Shared by the web_*.sh end-to-end tests: the page served from a local
# server, opened in headless Chromium through web_driver.js, keys typed as a
# user would, and the canvas compared pixel by pixel with the model's own
# picture. Sourced, not run. Arguments: the native binary (its test tools
# sit beside it) and the folder of the built page.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"

page=${2:?usage: $0 path/to/lissajous path/to/web/page}
page=$(cd "$page" && pwd)
reference=$(dirname "$binary")/tests/window_reference
driver_script=$(dirname "${BASH_SOURCE[0]}")/web_driver.js
timeout_seconds=${E2E_TIMEOUT:-60}
server_pid=
driver_pid=
# ctest counts this status as skipped.
skip_status=77

[ -x "$reference" ] || { echo "FAIL: $reference not built (LISSAJOUS_WINDOW off?)" >&2; exit 1; }
[ -f "$page/index.html" ] || { echo "FAIL: no page in $page (run scripts/web)" >&2; exit 1; }
for tool in node python3; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed" >&2; exit 1; }
done

cleanup() {
  if [ -n "$driver_pid" ]; then
    [ -n "${driver[1]:-}" ] && { echo quit >&"${driver[1]}"; } 2>/dev/null || true
    wait "$driver_pid" 2>/dev/null || true
  fi
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  [ -n "$server_pid" ] && wait "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  if [ -s "$work/driver.log" ]; then
    echo "--- the driver's standard error ---" >&2
    tail -n 20 "$work/driver.log" >&2
  fi
  if [ -f "$work/canvas.ppm" ]; then
    local keep
    keep=$(mktemp -d /tmp/lissajous-web-e2e.XXXXXX)
    cp "$work"/*.ppm "$keep"/ 2>/dev/null || true
    echo "pictures kept in $keep" >&2
  fi
  exit 1
}

# The page from a server of its own on a free port.
start_server() {
  python3 -u -m http.server 0 --bind 127.0.0.1 -d "$page" >"$work/server.log" 2>&1 &
  server_pid=$!
  local helper=server helper_pid=$server_pid helper_log=$work/server.log
  poll_stop=server_ended poll "the page's server" grep -q "port [0-9]" "$work/server.log"
  port=$(sed -n 's/.* port \([0-9]*\).*/\1/p' "$work/server.log" | head -n1)
  url="http://127.0.0.1:$port/index.html"
}
server_ended() { kill -0 "$server_pid" 2>/dev/null || echo "the server ended: $(cat "$work/server.log")"; }

# The browser with its driver as a coprocess. A browser that cannot start at
# all skips the test; anything later is a failure.
start_browser() {  # viewport WIDTHxHEIGHT
  coproc driver { exec node --no-experimental-fetch "$driver_script" --size "${1:-1280x1024}" 2>>"$work/driver.log"; }
  driver_pid=$driver_PID
  if ! read -r -t 60 reply <&"${driver[0]}" || [ "$reply" != "ok ready" ]; then
    echo "SKIP: chromium cannot run here: ${reply:-no answer from the driver}" >&2
    tail -n 5 "$work/driver.log" >&2 || true
    exit $skip_status
  fi
}

# One command to the driver; its answer (after "ok ") in $reply.
drive() {
  # One line to the driver: a script may write its JavaScript over several.
  local command=${*//$'\n'/ }
  echo "$command" >&"${driver[1]}" || fail "the driver is gone (at: $*)"
  local line
  read -r -t "$timeout_seconds" line <&"${driver[0]}" || fail "no answer from the driver to: $*"
  case "$line" in
    ok) reply= ;;
    "ok "*) reply=${line#ok } ;;
    *) fail "driver: $* -> $line" ;;
  esac
}

open_page() {  # [URL]: the served index.html unless given
  if [ -n "${1:-}" ]; then url=$1; else start_server; fi
  drive open "$url"
  drive wait-frame 10000
  first_frame_ms=$reply
  drive focus
}

type_text() { drive type "$1"; }
press() { drive key "$@"; }

# The canvas's own pixels (or, with "shot", the canvas as shown), compared
# with the model's picture after the same keys until they match: the page
# may not have caught up yet.
canvas_matches() {
  local how=$1
  shift
  if [ "$how" = shot ]; then drive shot "$work/canvas.ppm"; else drive canvas "$work/canvas.ppm"; fi
  shown=$reply
  "$reference" canvas "$work/canvas.ppm" --save "$work/expected.ppm" "$@" >"$work/compare" 2>&1
}
canvas_seen() { canvas_matches "$@" || { last_seen=$(cat "$work/compare"); return 1; }; }
expect_canvas() {
  local what=$1 poll_interval=0.2
  shift
  poll "$what" canvas_seen canvas "$@"
  echo "ok: $what ($(cat "$work/compare"))"
}
expect_shown() {
  local what=$1 poll_interval=0.2
  shift
  poll "$what" canvas_seen shot "$@"
  echo "ok: $what ($(cat "$work/compare"))"
}

# The last picture read, for colour_count.
colour_image=canvas.ppm

# The page's visible text (JSON-quoted) contains a pattern.
page_text_has() { drive text; last_seen=$reply; grep -qiE -- "$1" <<<"$reply"; }
page_text_lacks() { drive text; last_seen=$reply; ! grep -qiE -- "$1" <<<"$reply"; }
page_fullscreen() { drive eval "document.fullscreenElement !== null"; last_seen=$reply; [ "$reply" = true ]; }
# A tone of that many hertz has been started (the probe's list).
bell_rung() { drive probe; last_seen=$(grep -o '"tones":\[[^]]*\]' <<<"$reply"); grep -qE "[[:punct:]]$1[],]" <<<"$last_seen"; }

# The canvas as shown in a viewport of that size: 4:3 within a pixel or
# two, inside the viewport, centred across it.
expect_letterboxed() {  # viewport width, height
  local size x y width height
  read -r size x y <<<"$shown"
  width=${size%x*} height=${size#*x}
  [ $((width * 3 - height * 4)) -le 4 ] && [ $((height * 4 - width * 3)) -le 4 ] ||
    fail "the canvas is shown at $size, not 4:3"
  [ $((x + width)) -le "$1" ] && [ $((y + height)) -le "$2" ] ||
    fail "the canvas ($size at $x,$y) does not fit the $1x$2 page"
  [ $((2 * x + width - $1)) -le 2 ] && [ $(($1 - 2 * x - width)) -le 2 ] ||
    fail "the canvas ($size at $x,$y) is not centred across the $1 pixels of the page"
  echo "ok: shown at $size at ($x, $y) in $1x$2: 4:3, centred"
}

# While the program waits for a key, the page sleeps: at most that many
# wake-ups (its timers, animation frames and its own messages) in 2 s.
probe_wakeups() { drive probe; grep -o '"wakeups":[0-9]*' <<<"$reply" | cut -d: -f2; }
expect_asleep() {  # MOST WHAT
  local before after
  drive sleep 300
  before=$(probe_wakeups)
  drive sleep 2000
  after=$(probe_wakeups)
  [ -n "$before" ] && [ -n "$after" ] || fail "$2: no wake-up count from the probe"
  [ $((after - before)) -le "$1" ] || fail "$2: $((after - before)) wake-ups in 2 s, wanted at most $1"
  echo "ok: $2 ($((after - before)) wake-ups in 2 s)"
}

# The page on a phone: 390x844 CSS pixels, touch, 3 device pixels to one.
open_phone_page() {  # [QUERY]
  drive phone 390x844 3
  start_server
  drive open "$url${1:-}"
  drive wait-frame 10000
}

# A condition on the page (a JavaScript expression) holds, soon.
page_true() { drive eval "$1"; last_seen=$reply; [ "$reply" = true ]; }
expect_true() {  # WHAT EXPRESSION
  poll "$1" page_true "$2"
  echo "ok: $1"
}
# The text copy of the screen (its rows) and the reader's log.
screen_rows_have() { drive eval "document.getElementById('rows').textContent"; last_seen=$reply; grep -qE -- "$1" <<<"$reply"; }
spoken_has() { drive eval "document.getElementById('spoken').innerText"; last_seen=$reply; grep -qE -- "$1" <<<"$reply"; }
