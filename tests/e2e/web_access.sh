#!/usr/bin/env bash
# The web page for screen readers and keyboard users: the accessibility
# tree holds each question and each accepted answer in order, and names the
# canvas after what it shows; Alt+Down leaves the screen (no key the program
# reads), and Tab and Shift+Tab then reach every button, during the
# dialogue and the drawing; Alt+Up comes back from the other side.
source "$(dirname "${BASH_SOURCE[0]}")/web_helpers.bash"

start_browser 1280x1024
open_page
expect_canvas "title screen and the ratio prompt"

# The reader's log, in the order it was said.
said_in_order() {  # PATTERN...
  drive ax
  last_seen=$reply
  node -e '
    const tree = JSON.parse(process.argv[1]);
    const log = tree.findIndex(([role, name]) => role === "log");
    const lines = tree.slice(log + 1).filter(([role]) => role === "StaticText").map(([, name]) => name);
    let at = 0;
    for (const want of process.argv.slice(2)) {
      const found = lines.findIndex((line, i) => i >= at && new RegExp(want).test(line));
      if (found < 0) process.exit(1);
      at = found + 1;
    }' "$reply" "$@"
}
canvas_named() {  # PATTERN
  drive ax
  last_seen=$(grep -o '\["image","[^"]*"\]' <<<"$reply" || true)
  grep -qE -- "$1" <<<"$last_seen"
}

poll "the title and the first question said" said_in_order "LISSAJOUS FIGURES" "Frequency Ratio.*\\?"
poll "the canvas named after the title screen" canvas_named '"image","The text screen: .*LISSAJOUS FIGURES'
echo "ok: the canvas's name: $last_seen"

# A rejected entry: the entry, Redo from start; then the answers.
type_text 1,5
press Enter
type_text 2
press Enter
type_text 90
press Enter
type_text s
type_text 32767
press Enter
poll "each question and accepted answer in order" said_in_order "Frequency Ratio" "^1,5$" "Redo from start" \
  "^2$" "Initial Phase" "^90$" "\\(S\\)et.*\\(A\\)utomatic" "32767" "Any key to start"
echo "ok: the dialogue in the reader's log, in order"

# The way out, during the dialogue: the program sees none of it.
leave_and_tab() {  # WHAT
  local seen=() label first
  drive focused
  [ "$reply" = '"entry"' ] || fail "$1: the screen's field does not have the focus ($reply)"
  press alt+ArrowDown
  drive focused
  first=$reply
  [ "$first" != '"entry"' ] || fail "$1: Alt+Down left the focus on the screen"
  seen+=("$first")
  # Forward through every shown button, to the end of the page.
  for _ in $(seq 1 30); do
    press Tab
    drive focused
    [ "$reply" = '""' ] && break
    seen+=("$reply")
  done
  drive eval "[...document.querySelectorAll('#app button')].filter((b) => b.offsetParent).map((b) => b.innerText.trim()).join('|')"
  local want=$reply got
  got=$(printf '%s\n' "${seen[@]}" | tr -d '"' | paste -sd'|')
  [ "\"$got\"" = "$want" ] || fail "$1: Tab went through $got, the buttons are $want"
  # Back on the screen, Alt+Up goes out the other way round, to the last
  # button, and Shift+Tab on from there.
  drive focus
  press alt+ArrowUp
  drive focused
  local last=${seen[-1]}
  [ "$reply" = "$last" ] || fail "$1: Alt+Up went to $reply, not the last button $last"
  press shift+Tab
  drive focused
  [ "$reply" = "${seen[-2]:-$last}" ] || fail "$1: Shift+Tab went to $reply, not ${seen[-2]:-}"
  echo "ok: $1: Alt+Down, then Tab through $got; Alt+Up and Shift+Tab back"
  # A button works from the keyboard: Enter on the screen's way back.
  drive focus
}
leave_and_tab "during the dialogue"
expect_canvas "the way out reached the program as no key" text:1,5 enter text:2 enter text:90 enter text:s text:32767 enter

press space
type_text u
poll "the canvas named after the figure" canvas_named '"image","The Lissajous figure.*Freq.Ratio = 2.*Init.Phase = 90.*ColorCycle = 32767'
echo "ok: the canvas's name: $last_seen"
poll "the drawing's status said" said_in_order "Any key to start" "Delay Factor"
leave_and_tab "during the drawing"

# The hot key bar's buttons work from the keyboard: E by Enter on it.
press alt+ArrowDown
for _ in $(seq 1 20); do
  drive focused
  [ "$reply" = '"E"' ] && break
  press Tab
done
[ "$reply" = '"E"' ] || fail "no E button reached by Tab"
press Enter
poll "the end line after E from the keyboard" page_text_has "has ended"
poll "the end said" said_in_order "The program has ended"
drive focused
[ "$reply" = '"Start again"' ] || fail "Start again does not have the focus at the end ($reply)"
echo "ok: ended from the bar's E by the keyboard; Start again has the focus"
