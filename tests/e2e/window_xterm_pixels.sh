#!/usr/bin/env bash
# The terminal front end in xterm as a VT340 (sixel graphics) under Xvfb:
# the dialogue typed with xdotool, the figure's image compared pixel by
# pixel with the model's picture at the scale used (also after a resize),
# and the terminal left with no image after E, a signal and an error stop.
source "$(dirname "${BASH_SOURCE[0]}")/window_helpers.bash"
source "$(dirname "${BASH_SOURCE[0]}")/terminal_image_helpers.bash"
command -v xterm >/dev/null || fail "xterm is not installed"

columns=120 rows=50 protocol=sixel
start_terminal_window() {
  xterm -ti vt340 -xrm 'XTerm*decTerminalID: vt340' -xrm 'XTerm*numColorRegisters: 256' -b 0 -fn fixed \
    -geometry "${columns}x${rows}" -title lissajous-terminal -e sh "$work/inner.sh" 2>"$work/xterm.log" &
  terminal_pid=$!
}

start_xvfb 1280x1024x24
check_images_in_terminal
check_error_stop_in_terminal
