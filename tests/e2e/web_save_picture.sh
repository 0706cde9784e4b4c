#!/usr/bin/env bash
# The page's "Save picture" button in headless Chromium: the file it hands
# the browser to download, named as the window's Ctrl+S names it, is the
# picture shown (the dialogue's text screen, then the figure), compared
# pixel by pixel with the model's picture; the canvas keeps the keys.
source "$(dirname "${BASH_SOURCE[0]}")/web_helpers.bash"

start_browser 1280x1024
open_page
expect_canvas "title screen and the ratio prompt"

# The download is caught where the page starts it: the link's file, read
# back as base64.
drive eval "(() => { window.savedPicture = null; HTMLAnchorElement.prototype.click = function () { const name = this.download; fetch(this.href).then(r => r.arrayBuffer()).then(b => { let s = ''; for (const c of new Uint8Array(b)) s += String.fromCharCode(c); window.savedPicture = { name: name, data: btoa(s) }; }); }; return true; })()"
picture_saved() { drive eval "window.savedPicture && window.savedPicture.name"; last_seen=$reply; [ "$reply" != null ]; }
expect_saved() {  # what, steps...
  local what=$1 name
  shift
  drive eval "window.savedPicture = null"
  drive click "Save picture"
  poll "the saved picture" picture_saved
  name=${reply//\"/}
  [[ $name =~ ^lissajous-[0-9]{8}-[0-9]{6}\.png$ ]] || fail "the file's name: $name"
  drive eval "window.savedPicture.data"
  reply=${reply//\"/}
  base64 -d <<<"$reply" >"$work/saved.png" || fail "not base64: $reply"
  convert "$work/saved.png" "ppm:$work/saved.ppm"
  "$reference" canvas "$work/saved.ppm" "$@" >"$work/compare" || fail "$what: $(cat "$work/compare")"
  echo "ok: $what saved as $name ($(cat "$work/compare"))"
}

expect_saved "the dialogue's text screen"
# The keys still go to the program.
type_text 1.5
press Enter
type_text 90
press Enter
type_text s32767
press Enter space u
steps=(text:1.5 enter text:90 enter text:s text:32767 enter space text:u idle:2000)
expect_canvas "the figure" "${steps[@]}"
expect_saved "the figure's 320x200 picture" "${steps[@]}"
