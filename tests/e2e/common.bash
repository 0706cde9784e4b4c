# Shared by terminal_helpers.bash and window_helpers.bash: the binary under
# test, a scratch folder, and the one polling loop. Sourced, not run; the
# helper that sources it defines fail and sets timeout_seconds.
set -euo pipefail

binary=${1:?usage: $0 path/to/lissajous}
binary=$(cd "$(dirname "$binary")" && pwd)/$(basename "$binary")
work=$(mktemp -d)

# Under LeakSanitizer: D-Bus, which SDL opens when it looks for a display,
# keeps its memory by design.
printf 'leak:libdbus-1.so\n' >"$work/lsan.supp"
export LSAN_OPTIONS=${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$work/lsan.supp

# poll WHAT CHECK...: runs CHECK every tenth of a second (poll_interval)
# until it succeeds; after timeout_seconds fails with "timed out: WHAT" and
# what the check left in last_seen. A caller that can tell sooner that the
# wait is in vain sets poll_stop (a local) to a command that prints why;
# poll then fails at once.
poll() {
  local what=$1 deadline=$((SECONDS + timeout_seconds)) reason
  shift
  last_seen=
  until "$@"; do
    if [ -n "${poll_stop:-}" ]; then
      reason=$("$poll_stop" || true)
      [ -n "$reason" ] && fail "$reason before: $what"
    fi
    [ $SECONDS -ge $deadline ] && fail "timed out: $what${last_seen:+ (is $last_seen)}"
    sleep "${poll_interval:-0.1}"
  done
  return 0
}

# Pixels of one colour (r,g,b) in the picture $work/$colour_image, which the
# helper that sources this names ($reference is its comparison tool).
colour_count() {
  "$reference" colours "$work/$colour_image" | awk -v c="$1" '$1 == c { print $2; found = 1 } END { if (!found) print 0 }'
}
expect_colour() {
  local colour=$1 least=$2 what=$3 count
  count=$(colour_count "$colour")
  [ "$count" -ge "$least" ] || fail "$what: $count pixels of $colour, wanted at least $least"
  echo "ok: $what ($count pixels of $colour)"
}

# 6-bit register values as the window and the page show them.
intensity() { echo $((($1 * 255 + 31) / 63)); }
rgb6() { echo "$(intensity "$1"),$(intensity "$2"),$(intensity "$3")"; }
