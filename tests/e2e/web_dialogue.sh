#!/usr/bin/env bash
# The web page in headless Chromium: the dialogue typed as a user would, the
# figure and its status rows, each compared pixel by pixel with the model's
# picture after the same keys; Alt+Enter, Tab and Esc stay where they
# belong; E ends the run with the end line under the final screen, and the
# page starts again.
source "$(dirname "${BASH_SOURCE[0]}")/web_helpers.bash"

start_browser 1280x1024
open_page
echo "ok: first frame ${first_frame_ms} ms after navigation"

expect_canvas "title screen and the ratio prompt"
expect_colour "$(rgb6 0 0 42)" 150000 "blue background"
expect_colour "$(rgb6 63 63 63)" 2000 "bright white text"
# As shown: 4:3, crisp, the model's pixels in place.
expect_shown "the title screen as the page shows it"
expect_letterboxed 1280 1024
# Waiting for a key, the page wakes only for the cursor's blinks (8.75
# changes a second).
expect_asleep 22 "asleep at the ratio prompt but for the cursor"

# Alt+Enter asks for full screen and reaches the program as no key: "2",
# Alt+Enter twice, "1" is the entry "21" (an Enter would have accepted "2").
type_text 2
press alt+Enter
poll "full screen after Alt+Enter" page_fullscreen
press alt+Enter
type_text 1
expect_canvas "Alt+Enter left the entry alone" text:21
echo "ok: Alt+Enter asked for full screen"
# Nor did the program refuse it as a key with the bell.
bell_rung '[0-9.]+' && fail "a tone after Alt+Enter: $last_seen"

# Editing keys through the page's key translation: Left, Backspace leave
# "1"; End, Alt+X (refused with the bell) and F1 (ignored) change nothing;
# Ins shows the insert cursor.
press ArrowLeft Backspace End alt+x F1 Insert
steps=(text:21 key:0,75 key:8,14 key:0,79 key:0,45 key:0,59 key:0,82)
expect_canvas "a ratio edited with the line editor's keys" "${steps[@]}"
poll "the bell for Alt+X, an 800 Hz tone" bell_rung 800
echo "ok: the bell rang ($last_seen)"
# Tab and Esc are the program's, not the browser's (Tab would move the
# focus off the screen's key field): Tab's blanks show, Esc erases them.
press Enter
type_text 9
press Tab
steps+=(enter text:9 key:9,15)
expect_canvas "Tab reached the program" "${steps[@]}"
drive eval "document.activeElement ? document.activeElement.id : ''"
[ "$reply" = '"entry"' ] || fail "Tab moved the focus off the screen (to $reply)"
press Escape
type_text 90
press Enter
type_text s
type_text 32767
press Enter
steps+=(key:27,1 text:90 enter text:s text:32767 enter)
expect_canvas "period confirmed, waiting for the start key" "${steps[@]}"
expect_asleep 3 "asleep at the start key, with no cursor"

press space
type_text u
steps+=(space text:u idle:2000)
expect_canvas "the figure at full speed, with its status rows" "${steps[@]}"
expect_colour "$(rgb6 24 48 24)" 1000 "status text in its green"
expect_shown "the figure as the page shows it" "${steps[@]}"
expect_letterboxed 1280 1024
# Any page size: tall and narrow, then wide and low.
for viewport in 900x1000 1600x700; do
  drive viewport "$viewport"
  expect_shown "the figure in a $viewport page" "${steps[@]}"
  expect_letterboxed "${viewport%x*}" "${viewport#*x}"
done

# E ends the run: the end line shows, and the canvas keeps a screen of the
# run: the model's last one (the text mode given back) or the figure.
type_text e
poll "the end line under the canvas" page_text_has "has ended"
echo "ok: the end line: $last_seen"
final_screen() {
  canvas_matches canvas "${steps[@]}" text:e && return 0
  last_seen=$(cat "$work/compare")
  canvas_matches canvas "${steps[@]}"
}
poll "the final screen stays" final_screen
echo "ok: the final screen stays ($(cat "$work/compare"))"

# The page's way to start again: the title screen and the first question.
drive click "Start again"
poll "the end line gone after starting again" page_text_lacks "has ended"
expect_canvas "started again"
