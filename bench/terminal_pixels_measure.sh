#!/usr/bin/env bash
# Bytes per second that the terminal front end sends while drawing, and the
# CPU time of the terminal emulator that shows them, under Xvfb at U and at
# M: xterm as a VT340 with the sixel image and with braille, and kitty with
# its own graphics protocol (kitty renders through Mesa's software OpenGL
# there, which its CPU time includes). Both have 120x50 cells of 6x13
# pixels, so the picture is at twice its size.
#   bench/terminal_pixels_measure.sh path/to/lissajous [seconds] [runs]
# Prints one line per mode and speed: the medians of the runs.
set -euo pipefail
binary=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
seconds=${2:-5}
runs=${3:-3}
work=$(mktemp -d)
xvfb_pid= xterm_pid=
cleanup() {
  [ -n "$xterm_pid" ] && kill "$xterm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
until [ -s "$work/display" ]; do sleep 0.1; done
export DISPLAY=:$(head -n1 "$work/display")
ticks=$(getconf CLK_TCK)

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
written() { awk '/^wchar:/ { print $2 }' "/proc/$1/io"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

measure() {  # graphics, speed key
  local graphics=$1 speed=$2 run pid bytes0 cpu0 bytes1 cpu1
  for run in $(seq "$runs"); do
    rm -f "$work/pid"
    cat >"$work/inner.sh" <<INNER
env -u DISPLAY LANG=C.UTF-8 LISSAJOUS_GRAPHICS=$graphics sh -c 'echo \$\$ >"\$1"; exec "\$0" --ratio 1.5 --phase 90 --period 2 --speed $speed' "$binary" "$work/pid" 2>/dev/null
INNER
    if [ "$graphics" = kitty ]; then
      LIBGL_ALWAYS_SOFTWARE=1 kitty --config NONE -o font_size=8 -o remember_window_size=no \
        -o initial_window_width=120c -o initial_window_height=50c -o window_padding_width=0 \
        sh "$work/inner.sh" >/dev/null 2>&1 &
    else
      xterm -ti vt340 -xrm 'XTerm*decTerminalID: vt340' -xrm 'XTerm*numColorRegisters: 256' -b 0 -fn fixed \
        -geometry 120x50 -e sh "$work/inner.sh" 2>/dev/null &
    fi
    xterm_pid=$!
    until [ -s "$work/pid" ]; do sleep 0.1; done
    pid=$(cat "$work/pid")
    sleep 1
    bytes0=$(written "$pid") cpu0=$(cpu_ticks "$xterm_pid")
    sleep "$seconds"
    bytes1=$(written "$pid") cpu1=$(cpu_ticks "$xterm_pid")
    echo "$(((bytes1 - bytes0) / seconds)) $(awk -v t=$((cpu1 - cpu0)) -v hz="$ticks" -v s="$seconds" 'BEGIN { printf "%.1f", t * 100 / hz / s }')" \
      >>"$work/$graphics-$speed"
    kill "$pid" 2>/dev/null || true
    wait "$xterm_pid" 2>/dev/null || true
    xterm_pid=
  done
  printf '%-8s %s: %s bytes/s, %s CPU %s %%\n' "$graphics" "$speed" \
    "$(cut -d' ' -f1 "$work/$graphics-$speed" | median)" "$([ "$graphics" = kitty ] && echo kitty || echo xterm)" \
    "$(cut -d' ' -f2 "$work/$graphics-$speed" | median)"
}

for graphics in sixel braille kitty; do
  for speed in U M; do measure "$graphics" "$speed"; done
done
