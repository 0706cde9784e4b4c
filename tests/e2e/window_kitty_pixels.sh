#!/usr/bin/env bash
# The terminal front end in kitty (the kitty graphics protocol) under Xvfb,
# as window_xterm_pixels.sh does it in xterm: the image compared pixel by
# pixel with the model's picture, changed bands edited into it in place,
# and no image left after E, a signal and an error stop.
source "$(dirname "${BASH_SOURCE[0]}")/window_helpers.bash"
source "$(dirname "${BASH_SOURCE[0]}")/terminal_image_helpers.bash"
command -v kitty >/dev/null || fail "kitty is not installed"

columns=120 rows=50 protocol=kitty
# No configuration of the user's; black and white only, no blinking, cells
# from the top-left corner. Mesa's software OpenGL renders it under Xvfb.
start_terminal_window() {
  LIBGL_ALWAYS_SOFTWARE=1 kitty --config NONE -o font_size=8 -o background=#000000 -o foreground=#ffffff \
    -o cursor=#ffffff -o cursor_blink_interval=0 -o placement_strategy=top-left -o remember_window_size=no \
    -o initial_window_width="${columns}c" -o initial_window_height="${rows}c" -o window_padding_width=0 \
    --title lissajous-terminal sh "$work/inner.sh" >"$work/kitty.log" 2>&1 &
  terminal_pid=$!
}

start_xvfb 1280x1024x24
check_images_in_terminal
check_error_stop_in_terminal
