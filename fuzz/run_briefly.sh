#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each one for a short while
# (FUZZ_SECONDS, 10 by default). Fails on the first crash, leak or failed
# check; the input that caused it is left in the build folder.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build/fuzz}
seconds=${FUZZ_SECONDS:-10}
targets=(fuzz_number_parser fuzz_line_editor fuzz_terminal_input)

CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
  -DLISSAJOUS_FUZZERS=ON -DLISSAJOUS_TESTS=OFF >/dev/null
cmake --build "$build" --target "${targets[@]}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A few starting points, so that the short runs get somewhere.
mkdir -p "$work/fuzz_number_parser" "$work/fuzz_line_editor" "$work/fuzz_terminal_input"
i=0
for text in '12' ' 1 2.5' '-3.5E+2' '1d-3' '&H1F' '&17' '70000%' '12&' '4E38' '1,5' '.5' 'E5' \
            '12345678901234567890123' '1.00000005960464478'; do
  for kind in 0 1 2 3; do
    printf "\\x0$kind%s" "$text" >"$work/fuzz_number_parser/seed$((i++))"
  done
done
# Screen and window bytes, then (character, scan) pairs: typing, cursor keys,
# insert mode, erasing, Tab, Enter.
printf '\x00\x00\x17\x00\x00a\x1eb\x30c\x2e\x00\x4b\x00\x52X\x2d\x08\x0e\x0d\x1c' >"$work/fuzz_line_editor/type"
printf '\x01\x12\x05\x0a\x46' >"$work/fuzz_line_editor/wrap"
printf 'x%.0s' {1..200} | sed 's/x/9\x0a/g' >>"$work/fuzz_line_editor/wrap"
printf '\x00\x4f\x0d\x1c' >>"$work/fuzz_line_editor/wrap"
printf '\x02\x00\x17\x00\x00\x31\x02\x2e\x34\x00\x47\x09\x0f\x00\x53\x0d\x1c' >"$work/fuzz_line_editor/number"
printf '\x03\x00\x17\x00\x00 12\r\n7\n\r3' >"$work/fuzz_line_editor/redirected"
printf '\x04\x00\x17\x00\x10hello\x20\x00\x73\x00\x74\x05\x12\x03\x2e' >"$work/fuzz_line_editor/graphics"
# What a terminal sends: a byte for the terminal and its character set,
# then reads, each a byte (its length, 64 for a pause after it) and the
# bytes.
terminal_read() {
  local flags=$1 text=$2
  printf "\\x$(printf %02x $((${#text} | flags)))"
  printf '%s' "$text"
}
(
  export LC_ALL=C
  cd "$work/fuzz_terminal_input"
  { printf '\x00'; terminal_read 0 $'\e_Gi=31;OK\e\\'; terminal_read 0 $'\e[6;20;10t\e[?2;0;1000;1000S'
    terminal_read 64 $'\e[?63;1;2;4;6;9;15;16;22;28c'; } >answers
  { printf '\x00'; terminal_read 0 $'\e_'; terminal_read 64 $'1.5\r'; terminal_read 0 $'\e_G1'; terminal_read 64 ''
    terminal_read 0 $'\e[A\eOB\e[1;5C\e[3~\eOP\e[15;2~'; terminal_read 64 $'\ex\e'; } >keys
  { printf '\x04'; terminal_read 0 $'\xe9\x9b1;2;3x\x90abc\x9c\e]0;t\a'; terminal_read 64 $'\e[?1;3;0S'; } >eight-bit
  # Past the longest answer: a string and a sequence of 300 bytes.
  x60=$(printf 'x%.0s' {1..60})
  values=$(printf '1;%.0s' {1..30})
  { printf '\x00'; terminal_read 0 $'\e_G'; for _ in 1 2 3 4 5; do terminal_read 0 "$x60"; done
    terminal_read 0 $'\e\\1'; terminal_read 0 $'\e['; for _ in 1 2 3 4 5; do terminal_read 0 "$values"; done
    terminal_read 64 'x1'; } >long
)

failed=0
for target in "${targets[@]}"; do
  log="$work/$target.log"
  if "$build/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
       -artifact_prefix="$build/fuzz/$target-" "$work/$target" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "$target: no failure in ${seconds}s, ${runs:-?} inputs"
  else
    echo "$target: FAILED" >&2
    tail -n 40 "$log" >&2
    failed=1
  fi
done
exit "$failed"
