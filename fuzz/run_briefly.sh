#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each one for a short while
# (FUZZ_SECONDS, 10 by default). Fails on the first crash, leak or failed
# check; the input that caused it is left in the build folder.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build/fuzz}
seconds=${FUZZ_SECONDS:-10}
targets=(fuzz_number_parser fuzz_line_editor)

CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
  -DLISSAJOUS_FUZZERS=ON -DLISSAJOUS_TESTS=OFF >/dev/null
cmake --build "$build" --target "${targets[@]}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A few starting points, so that the short runs get somewhere.
mkdir -p "$work/fuzz_number_parser" "$work/fuzz_line_editor"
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
