#!/usr/bin/env bash
# The page in one file, opened straight from the folder (file://, no
# server): the same program as the served page, keys and canvas alike.
source "$(dirname "${BASH_SOURCE[0]}")/web_helpers.bash"

file=$page/lissajous.html
[ -f "$file" ] || fail "no one-file page $file"
start_browser 1280x1024
open_page "file://$file"
echo "ok: first frame ${first_frame_ms} ms after opening the file"
expect_canvas "title screen and the ratio prompt"
type_text 1.5
press Enter
type_text 90
press Enter
type_text s2
press Enter
expect_canvas "the answers, waiting for the start key" text:1.5 enter text:90 enter text:s2 enter
