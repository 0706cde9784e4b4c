#!/usr/bin/env bash
# Options in the page's address: ?help and ?version show their text on the
# page; an empty value gets the command line's message for a missing one
# and takes no other option with it; a refused value is said on the page,
# with "Start again" without the options; accepted ones answer the
# dialogue.
source "$(dirname "${BASH_SOURCE[0]}")/web_helpers.bash"

start_browser 1280x1024
start_server
base=$url

drive open "$base?help"
poll "the help on the page" page_text_has "Usage: lissajous .*--ratio"
page_text_lacks "Loading" || fail "the help page still says Loading: $last_seen"
echo "ok: ?help shows the help"
drive open "$base?version"
poll "the version on the page" page_text_has "^\"lissajous [0-9]"
echo "ok: ?version shows $(grep -o 'lissajous [0-9.]*' <<<"$last_seen")"

drive open "$base?period=&ratio=1"
poll "an empty value's message" page_text_has "option '--period' needs a value"
page_text_lacks "not a number|--ratio" || fail "the empty value took --ratio with it: $last_seen"
echo "ok: ?period= is a missing value, alone"
drive open "$base?ratio=1.5.2"
poll "a refused value's message" page_text_has "--ratio 1.5.2: "
echo "ok: refused: $(grep -o -- '--ratio 1.5.2[^\\]*' <<<"$last_seen")"
drive click "Start again without the options"
poll "the title screen after starting again" page_true "location.search === '' && !!(window.Module && Module.lissajous && Module.lissajous.framesPresented > 0)"
expect_canvas "started again without the options"

# Accepted options answer the questions: the figure is drawn at once.
drive open "$base?ratio=2&phase=90&period=32767&speed=U"
drive wait-frame 10000
poll "the figure from the address's answers" screen_rows_have "Freq.Ratio = 2 +Init.Phase = 90"
echo "ok: the address's answers: $(grep -o 'Freq.Ratio[^\\]*' <<<"$last_seen")"
