#!/usr/bin/env bash
# The terminal front end in a large xterm with a TrueType font, where the
# largest picture that fits the cells would pass 1000 pixels: xterm drops a
# sixel image larger than its limit (1000x1000 unless set) and does not tell
# it, so the picture must stay within it to be seen at all. The image
# compared pixel by pixel with the model's picture at the scale used.
source "$(dirname "${BASH_SOURCE[0]}")/window_helpers.bash"
source "$(dirname "${BASH_SOURCE[0]}")/terminal_image_helpers.bash"
command -v xterm >/dev/null || fail "xterm is not installed"

columns=200 rows=70 protocol=sixel
start_terminal_window() {
  xterm -ti vt340 -xrm 'XTerm*decTerminalID: vt340' -xrm 'XTerm*numColorRegisters: 256' -b 0 \
    -fa Monospace -fs 8 -geometry "${columns}x${rows}" -title lissajous-terminal -e sh "$work/inner.sh" \
    2>"$work/xterm.log" &
  terminal_pid=$!
}

start_xvfb 1920x1200x24
start_in_terminal
echo "${columns}x${rows} cells of $cell pixels"
# Four times the picture (1280x807 above the status rows) must fit the
# cells, or the test shows nothing.
cell_width=${cell%x*} cell_height=${cell#*x}
[ $((columns * cell_width)) -ge 1280 ] && [ $(((rows - 4) * cell_height)) -ge 807 ] ||
  fail "cells of $cell are too small for a picture past 1000 pixels"
type_dialogue
type_text u
expect_image "the figure within xterm's image limit" "${steps[@]}"
type_text e
[ "$(wait_status)" = 0 ] || fail "exit status $(cat "$work/status") after E"
expect_no_image "no image left after E"
stop_terminal
echo PASS
