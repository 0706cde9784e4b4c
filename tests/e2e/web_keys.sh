#!/usr/bin/env bash
# Keys in the web page: characters come from what the key types, whatever
# the layout; Ctrl+C stops the program with "*Break*" (said to a screen
# reader too), and the key after it ends the run with the end line.
source "$(dirname "${BASH_SOURCE[0]}")/web_helpers.bash"

start_browser 1280x1024
open_page
expect_canvas "title screen and the ratio prompt"

# A French keyboard: é on the 2 key (the PC character 130), a on the Q key.
drive rawkey é Digit2
drive rawkey a KeyQ
steps=(key:130,3 text:a)
expect_canvas "characters as the layout types them" "${steps[@]}"

press ctrl+c
steps+=(key:3,46)
expect_canvas "Ctrl+C: the break report and its key prompt" "${steps[@]}"
poll "the break said to a screen reader" spoken_has "Break.*"
poll "its key prompt said" spoken_has "Hit any key"
echo "ok: the break and its prompt are in the reader's log"
page_text_lacks "has ended" || fail "the end line shows before the key after the break"
press space
poll "the end line after the break" page_text_has "has ended"
echo "ok: the end line: $last_seen"
