#!/usr/bin/env bash
# The web page on a phone: a tap brings up the keyboard (the page's text
# field takes the focus); the dialogue comes from a soft keyboard's text,
# an input method's composition and keys without a code; the on-screen
# keys give what a phone lacks and, while drawing, the hot keys; a second
# run answers A instead of S. The picture is the model's after the same
# answers, and the screen and its keys stay in view with a soft keyboard's
# height taken off.
source "$(dirname "${BASH_SOURCE[0]}")/web_helpers.bash"

start_browser 390x844
open_phone_page
expect_canvas "title screen and the ratio prompt"

# Portrait: the 4:3 screen at the top at full width, the keys under it,
# each at least 44 CSS pixels, none beyond the page's width.
expect_true "the screen at the top, full width, at device pixels" \
  "(() => { const c = document.getElementById('screen'), r = c.getBoundingClientRect();
     return r.top === 0 && r.left === 0 && r.width === 390 && c.width === 1170 && Math.abs(c.height / 3 - r.height) < 0.5; })()"
keys_in_place="(() => { const s = document.getElementById('screen').getBoundingClientRect().bottom;
  const shown = [...document.querySelectorAll('#controls button')].filter((b) => b.offsetParent);
  return shown.length > 0 && shown.every((b) => { const r = b.getBoundingClientRect();
    return r.width >= 44 && r.height >= 44 && r.left >= 0 && r.right <= innerWidth && r.top >= s; }) &&
    document.documentElement.scrollWidth <= innerWidth; })()"
expect_true "the keys under the screen, 44 CSS px or more, inside the page's width" "$keys_in_place"

drive tap
drive focused
[ "$reply" = '"entry"' ] || fail "a tap on the screen focused $reply, not the text field"
echo "ok: a tap on the screen focuses the text field"

# A soft keyboard's text, then its Enter (a keydown without a code);
# Backspace likewise; the on-screen Left and Del edit the line: "2.0".
drive insert 2.57
drive softkey Backspace
drive tap "←"
drive insert 0
drive tap Del
drive softkey Enter
steps=(text:2.5 key:0,75 text:0 key:0,83 enter)
# An input method's composition counts once, when it is committed.
drive compose 90
drive softkey Enter
steps+=(text:90 enter)
expect_canvas "ratio and phase from the soft keyboard and an input method" "${steps[@]}"
# S, then the period; Esc from the bar erases a wrong one.
drive insert s
drive insert 77
drive tap Esc
drive insert 32767
drive softkey Enter
steps+=(text:s text:77 key:27,1 text:32767 enter)
expect_canvas "period set, waiting for the start key" "${steps[@]}"

# The screen and its keys in view above a soft keyboard that takes 344 CSS
# pixels of the height (the page's visual viewport shrinks by as much).
drive phone 390x500 3
expect_true "the screen and its keys inside the visual viewport" \
  "(() => { const v = window.visualViewport, c = document.getElementById('screen').getBoundingClientRect();
     const k = document.getElementById('keys').getBoundingClientRect();
     return c.top >= 0 && c.width === 390 && k.bottom <= v.height && k.top >= c.bottom; })()"
drive phone 390x844 3

# Any key starts; while drawing the bar has the hot keys instead.
drive insert x
steps+=(text:x)
expect_true "the hot keys in the bar while drawing" \
  "['U', 'F', 'M', 'S', 'E'].every((t) => [...document.querySelectorAll('#keys button')]
     .some((b) => b.innerText === t && b.offsetParent)) && ![...document.querySelectorAll('#keys button')]
     .some((b) => b.innerText === 'Esc' && b.offsetParent)"
expect_true "the hot keys at 44 CSS px or more, inside the page's width" "$keys_in_place"
drive tap U
steps+=(text:u idle:2000)
expect_canvas "the figure at full speed after the U key of the bar" "${steps[@]}"
drive tap E
poll "the end line after the E key of the bar" page_text_has "has ended"
echo "ok: the end line: $last_seen"

# Again, with A: the automatic period, from a soft keyboard's text and its
# Enter in the text (a line break in the field).
drive tap "Start again"
drive wait-frame 10000
expect_canvas "started again"
drive tap
drive insert 2
drive insert '\n'
drive insert 90
drive softkey Enter
drive insert a
expect_canvas "the automatic period, waiting for the start key" text:2 enter text:90 enter text:a
