#!/usr/bin/env bash
# Ctrl+S in the window under Xvfb: the picture shown (the text screen of the
# dialogue, then the figure) saved into the user's pictures folder, each file
# compared pixel by pixel with the model's picture; the title says so for
# two seconds; the program never sees the key.
source "$(dirname "${BASH_SOURCE[0]}")/window_helpers.bash"

export HOME=$work/home
unset XDG_CONFIG_HOME
mkdir -p "$HOME/.config" "$HOME/Bilder"
echo 'XDG_PICTURES_DIR="$HOME/Bilder"' >"$HOME/.config/user-dirs.dirs"
pictures=$HOME/Bilder

start_xvfb 1280x1024x24
start_program
wait_window
expect_picture "the title screen and the ratio prompt"

saved() { last_seen=$(find "$pictures" -name 'lissajous-*.png' | wc -l); [ "$last_seen" = "$1" ]; }
titled() { last_seen=$(xdotool getwindowname "$window"); [ "$last_seen" = "$1" ]; }
# The saved file against the model's picture at its own size.
expect_saved() {  # count, what, steps...
  local count=$1 what=$2
  shift 2
  poll_program "picture $count in $pictures" saved "$count"
  file=$(find "$pictures" -name 'lissajous-*.png' -newer "$work/before-save")
  [[ $(basename "$file") =~ ^lissajous-[0-9]{8}-[0-9]{6}(-[0-9]+)?\.png$ ]] || fail "the file's name: $file"
  poll_program "the title naming the file" titled "$title - saved $file"
  convert "$file" "ppm:$work/saved.ppm"
  "$reference" canvas "$work/saved.ppm" "$@" >"$work/compare" || fail "$what: $(cat "$work/compare")"
  echo "ok: $what saved as $(basename "$file") ($(cat "$work/compare"))"
}

touch -d '-1 second' "$work/before-save"
press ctrl+s
expect_saved 1 "the dialogue's text screen"
poll_program "the title back after two seconds" titled "$title"
# Ctrl+S typed nothing: the entry takes the ratio as if it had not been pressed.
expect_picture "the prompt as before"
type_text 1.5
press Return
type_text 90
press Return
type_text s
type_text 32767
press Return
press space
type_text u
steps=(text:1.5 enter text:90 enter text:s text:32767 enter space text:u idle:2000)
expect_picture "the figure" "${steps[@]}"
touch "$work/before-save"
sleep 0.01
press ctrl+s
expect_saved 2 "the figure's 320x200 picture" "${steps[@]}"
identify -format '%w %h %[type]\n' "$file" | grep -q '^320 200 Palette' ||
  fail "the figure's file is not a 320x200 indexed picture"

close_window
status=$(wait_exit)
[ "$status" = 0 ] || fail "exit status $status after closing the window"
[ ! -s "$work/stderr" ] || fail "the program wrote to standard error"
