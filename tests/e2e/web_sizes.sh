#!/usr/bin/env bash
# The text screen at every size: at 1, 2 and 3 device pixels to the CSS
# pixel and 320, 480, 640 and 1280 CSS pixels wide, the canvas has the
# device pixels it is shown at, and every glyph keeps its ink (grown: each
# source pixel a whole number of pixels, evenly; shrunk: by area).
source "$(dirname "${BASH_SOURCE[0]}")/web_helpers.bash"

ink_script=$(dirname "${BASH_SOURCE[0]}")/web_ink.js
start_browser 1280x1280
open_page
expect_canvas "title screen and the ratio prompt"
# The model's own picture of the title screen (a 640x400 picture to hold
# against: the reference saves the model's at that size).
printf 'P6\n640 400\n255\n' >"$work/own.ppm"
head -c $((640 * 400 * 3)) /dev/zero >>"$work/own.ppm"
"$reference" canvas "$work/own.ppm" --save "$work/model.ppm" >/dev/null 2>&1 || true
[ -s "$work/model.ppm" ] || fail "no model picture from $reference"

# Above the prompt: the title, the credit line and the hot keys' help.
title_rows=$((12 * 16))
for ratio in 1 2 3; do
  for width in 320 480 640 1280; do
    # Room below the 4:3 screen for the keys and the bar.
    drive viewport "${width}x$((width * 3 / 4 + 300))" "$ratio"
    device=$((width * ratio))
    sized="(() => { const c = document.getElementById('screen'), r = c.getBoundingClientRect();
      return c.width === $device && r.width === $width && Math.abs(c.height - r.height * $ratio) < 1; })()"
    poll "the canvas at ${device} device pixels for ${width} CSS px at ratio $ratio" page_true "$sized"
    inked() {
      drive canvas "$work/canvas.ppm"
      last_seen=$(node "$ink_script" "$work/canvas.ppm" "$work/model.ppm" $title_rows)
    }
    poll "the glyphs' ink at $width CSS px, ratio $ratio" inked
    echo "ok: $width CSS px at ratio $ratio: $last_seen"
  done
done
