#!/usr/bin/env bash
# How the picture is drawn in a terminal without images (tmux answers the
# device attributes without sixel): braille dots, or what LISSAJOUS_GRAPHICS
# asks for (coloured blanks, kitty images); an unknown LISSAJOUS_GRAPHICS is
# refused before the terminal is touched.
source "$(dirname "${BASH_SOURCE[0]}")/terminal_helpers.bash"

braille_cells() { screen >/dev/null; LC_ALL=C.UTF-8 grep -oP '[\x{2801}-\x{28FF}]' "$work/screen" | wc -l; }
has_braille() { [ "$(braille_cells)" -ge 50 ]; }

start_program_with "" "" 80 25
dialogue_until_start 1.5 90 2
type_text " "
deadline=$((SECONDS + timeout_seconds))
until has_braille; do [ $SECONDS -ge $deadline ] && fail "no braille figure"; sleep 0.1; done
echo "ok: braille figure in tmux ($(braille_cells) cells)"
type_text e
[ "$(wait_exit)" = 0 ] || fail "exit status $(cat "$work/status")"
expect_terminal_given_back

for way in "LISSAJOUS_GRAPHICS=blocks" "LISSAJOUS_GRAPHICS=braille --graphics blocks"; do
  # shellcheck disable=SC2086  # the option's words, when there are any
  start_program_with "${way%% --*}" "" 80 25 $([ "${way#* --}" != "$way" ] && echo "--${way#* --}")
  dialogue_until_start 1.5 90 2
  type_text " "
  wait_for "Delay Factor"
  sleep 1
  [ "$(braille_cells)" = 0 ] || fail "braille with $way"
  echo "ok: coloured blanks with $way"
  type_text e
  [ "$(wait_exit)" = 0 ] || fail "exit status $(cat "$work/status")"
done

# Asked for, kitty images are sent even where nothing answered for them,
# and deleted with the rest of the screen at the end.
start_program_with "LISSAJOUS_GRAPHICS=kitty" "" 80 25
dialogue_until_start 1.5 90 2
type_text " "
deadline=$((SECONDS + timeout_seconds))
until grep -qaF $'\e_Ga=T,f=24,o=z,' "$work/output"; do
  [ $SECONDS -ge $deadline ] && fail "no kitty image sent"
  sleep 0.1
done
type_text e
[ "$(wait_exit)" = 0 ] || fail "exit status $(cat "$work/status")"
expect_terminal_given_back
tail -c 200 "$work/output" | grep -qaF $'\e_Ga=d,d=A,q=2\e\\' || fail "the kitty images were not deleted at the end"
echo "ok: kitty images with LISSAJOUS_GRAPHICS=kitty, deleted at the end"

start_program_with "LISSAJOUS_GRAPHICS=pixels" "" 80 25
[ "$(wait_exit)" = 2 ] || fail "exit status $(cat "$work/status") for an unknown LISSAJOUS_GRAPHICS"
[ "$(cat "$work/stderr")" = "lissajous: LISSAJOUS_GRAPHICS=pixels is not one of sixel, kitty, braille, blocks" ] ||
  fail "standard error: $(cat "$work/stderr")"
! grep -qF $'\e[?1049h' "$work/output" || fail "the terminal was taken"
echo "ok: an unknown LISSAJOUS_GRAPHICS is refused"
