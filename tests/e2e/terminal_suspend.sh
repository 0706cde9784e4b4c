#!/usr/bin/env bash
# Ctrl+Z suspends the program as a job of an interactive shell: the
# terminal is given back while it is stopped, and fg brings the whole
# screen back. The key never reaches the entry.
source "$(dirname "${BASH_SOURCE[0]}")/terminal_helpers.bash"

open_pane "env -u DISPLAY -u WAYLAND_DISPLAY LANG=C.UTF-8 PS1='$ ' bash --norc --noprofile -i"
wait_for '$'
type_text "sh -c 'echo \$\$ >$work/pid; exec \"\$0\"' $binary 2>$work/stderr"
press Enter
pid=$(program_pid)

# Stops, and the shell has its terminal back.
# The state after the name in /proc: T when stopped.
stopped() { [ "$(sed -E 's/.*\) (.).*/\1/' "/proc/$pid/stat")" = T ]; }
suspend_and_check() {
  local before
  before=$(grep -c $'\e\\[?1049l' "$work/output" || true)
  press C-z
  poll "Ctrl+Z to stop the program" stopped
  wait_for "Stopped"
  [ "$(tmux_ display -p '#{alternate_on}')" = 0 ] || fail "still on the alternate screen while stopped"
  [ "$(tmux_ display -p '#{cursor_flag}')" = 1 ] || fail "cursor hidden while stopped"
  [ "$(grep -c $'\e\\[?1049l' "$work/output")" -gt "$before" ] || fail "no leave sequence before the stop"
}

wait_for "Frequency Ratio (Vert/Hor) = ?"
type_text "12"
suspend_and_check
type_text "clear"; press Enter  # nothing of the old screen left
type_text "fg"; press Enter
wait_for "Frequency Ratio (Vert/Hor) = ? 12"
[ "$(tmux_ display -p '#{alternate_on}')" = 1 ] || fail "not back on the alternate screen"
wait_for "LISSAJOUS FIGURES"  # the whole screen, not only the entry row
type_text "3"; press Enter
wait_for "Initial Phase Diff. (Deg)  = ?"
grep -qF "Frequency Ratio (Vert/Hor) = ? 123" "$work/screen" || fail "the entry is not 123"

# Once more while the figure is drawn.
answer "Initial Phase Diff. (Deg)  = ?" 90
wait_for "(S)et  or  (A)utomatic  ?"
type_text s
answer_period 2
press Enter
wait_for "Freq.Ratio ="
suspend_and_check
type_text "fg"; press Enter
wait_for "Freq.Ratio = 123"
type_text e
wait_for '$ '
type_text 'echo "status=$?"'; press Enter
wait_for "status=0"
[ "$(tmux_ display -p '#{alternate_on}')" = 0 ] || fail "still on the alternate screen at the end"
echo PASS
