#!/usr/bin/env bash
# The terminal front end in mlterm (sixel graphics) under Xvfb, as
# window_xterm_pixels.sh does it in xterm: the image compared pixel by pixel
# with the model's picture at the scale used (also after a resize), and no
# image left after E, a signal and an error stop.
source "$(dirname "${BASH_SOURCE[0]}")/window_helpers.bash"
source "$(dirname "${BASH_SOURCE[0]}")/terminal_image_helpers.bash"
command -v mlterm >/dev/null || fail "mlterm is not installed"

columns=120 rows=50 protocol=sixel
# No configuration of the user's (a home of its own); no border or scroll
# bar around the cells, black and white, no input method.
start_terminal_window() {
  mkdir -p "$work/home"
  HOME=$work/home mlterm --border=0 --sb=false --restart=false --logmsg=false -i=false -E UTF-8 \
    -f white -b black -w 12 -g "${columns}x${rows}" -T lissajous-terminal -e sh "$work/inner.sh" \
    >"$work/mlterm.log" 2>&1 &
  terminal_pid=$!
}

start_xvfb 1280x1024x24
check_images_in_terminal
check_error_stop_in_terminal
echo PASS
