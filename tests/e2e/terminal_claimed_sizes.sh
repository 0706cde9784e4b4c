#!/usr/bin/env bash
# Sizes that a terminal may claim and no terminal has: a window of
# 65535x65535 pixels (cells no font has), one cell of such pixels and then
# a size without pixels, more cells than any screen. With images asked for,
# the program keeps its screen, draws, and ends on E as always, with
# nothing on standard error.
source "$(dirname "${BASH_SOURCE[0]}")/terminal_helpers.bash"

# The pane's terminal claims a size (columns, rows, pixels across and down);
# 0x5414 is TIOCSWINSZ, and the kernel tells the program by SIGWINCH.
set_size='open my $t, "+<", shift @ARGV or die "$!"; ioctl($t, 0x5414, pack("S4", @ARGV[1, 0, 2, 3])) or die "$!"'
claim_size() { perl -e "$set_size" "$(tmux_ display -p '#{pane_tty}')" "$@"; }

# The program on a terminal that claims the size from the start: the
# first four arguments.
cat >"$work/claiming" <<CLAIMING
#!/bin/sh
perl -e '$set_size' /dev/tty "\$1" "\$2" "\$3" "\$4" || exit 125
shift 4
exec "$binary" "\$@"
CLAIMING
chmod +x "$work/claiming"
program=$work/claiming

expect_end() {  # what
  type_text e
  status=$(wait_exit)
  [ "$status" = 0 ] || fail "$1: exit status $status"
  [ ! -s "$work/stderr" ] || fail "$1: standard error: $(cat "$work/stderr")"
  expect_terminal_given_back
  echo "ok: $1"
}

drawing=(--ratio 1.5 --phase 90 --period 2 --speed U)
status_row="Freq.Ratio = 1.5  Init.Phase = 90"
for graphics in sixel kitty; do
  start_program_with "LISSAJOUS_GRAPHICS=$graphics" "" 80 25 80 25 65535 65535 "${drawing[@]}"
  wait_for "$status_row"
  # One cell of 65535x65535 pixels: the notice; then the size without
  # pixels, which must not keep that cell.
  claim_size 1 1 65535 65535
  wait_for "!"
  claim_size 80 25 0 0
  wait_for "$status_row"
  expect_end "$graphics: 80x25 cells of 65535x65535 pixels, one cell of them, no pixels"
done

# More cells than any screen: the program draws in as many as the largest
# terminal has; tmux shows the first 80x25 of them, the top of the figure
# in half blocks, or the blank cells left of the image.
start_program_with "" "" 80 25 30000 30000 0 0 "${drawing[@]}"
wait_for "▀▀▀▀"
expect_end "30000x30000 cells"
start_program_with "LISSAJOUS_GRAPHICS=kitty" "" 80 25 65535 65535 65535 65535 "${drawing[@]}"
poll "the kitty image" grep -qF $'\e_Ga=T' "$work/output"
expect_end "kitty: 65535x65535 cells of one pixel"
echo PASS
