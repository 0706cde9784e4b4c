#!/usr/bin/env bash
# The screen saver's demo under Xvfb: a new figure after --demo-seconds, and
# with the same --seed the same figures again at the same moments. At full
# speed each figure is closed within a few milliseconds and keeps its
# shape while its colours change, so the shapes (every pixel that is not
# black) are compared.
source "$(dirname "${BASH_SOURCE[0]}")/window_helpers.bash"

unset XSCREENSAVER_WINDOW
start_bare_xvfb 640x480x24

# The shape in the last screenshot, as $work/NAME.pbm.
shape() { convert "$work/shot.ppm" -fill white +opaque black -threshold 50% "$work/$1.pbm"; }
drawn() { shot && [ "$(convert "$work/shot.ppm" -fill white +opaque black -format '%[fx:mean>0]' info:)" = 1 ]; }
differing() { compare -metric AE "$work/$1.pbm" "$work/$2.pbm" null: 2>&1 || true; }

# Two moments of one run: in the middle of its first figure and of its
# second (2 s each).
two_figures() {  # seed, name
  start_program --root --demo --seed "$1" --demo-seconds 2 --speed U --no-status
  window=$(xwininfo -root | awk '/Window id:/ { print $4 }')
  poll_program "the first figure" drawn
  sleep 0.9
  shot
  shape "$2-first"
  sleep 2
  shot
  shape "$2-second"
  kill -TERM "$program_pid"
  status=$(wait_exit)
  [ "$status" = 0 ] || fail "exit status $status after SIGTERM"
}

two_figures 7 one
changed=$(differing one-first one-second)
[ "$changed" -gt 1000 ] || fail "the second figure is the first one again ($changed pixels differ)"
echo "ok: a new figure after 2 s ($changed pixels differ)"

two_figures 7 again
for moment in first second; do
  differ=$(differing "one-$moment" "again-$moment")
  [ "$differ" = 0 ] || fail "the same seed, another $moment figure ($differ pixels differ)"
done
echo "ok: the same seed shows the same figures"

two_figures 8 other
differ=$(differing one-first other-first)
[ "$differ" -gt 0 ] || fail "another seed showed the same first figure"
echo "ok: another seed, another figure ($differ pixels differ)"
