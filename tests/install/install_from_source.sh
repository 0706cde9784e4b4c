#!/usr/bin/env bash
# The README's installs from source, run as written in a copy of the
# sources: `scripts/run` then `cmake --install build/release`, and the plain
# configure and build (CMake's default generator, no test suite, so no
# GoogleTest) then `cmake --install build`. Each install is then checked
# file by file by check_install.sh. Two builds from scratch: slow.
#
#   install_from_source.sh SOURCE_DIR APP_ID
set -euo pipefail
source_dir=${1:?usage: $0 SOURCE_DIR APP_ID}
id=${2:?}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
work=$(mktemp -d)
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The sources as a user has them: no build folders.
mkdir "$work/src"
tar -C "$source_dir" --exclude=./build --exclude=./.git -cf - . | tar -C "$work/src" -xf -
cd "$work/src"

# The run command builds everything the install needs; --version ends the run at once.
scripts/run --version >"$work/run.log" 2>&1 || fail "scripts/run: $(tail -20 "$work/run.log")"
grep -qx "lissajous [0-9.]*" "$work/run.log" || fail "scripts/run --version: $(tail -5 "$work/run.log")"
bash "$here/check_install.sh" build/release "$work/src" "$id" || fail "cmake --install build/release after scripts/run"

# As the README's Install section gives it (with a bounded -j: the machine
# may be shared).
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >"$work/configure.log" 2>&1 ||
  fail "cmake -S . -B build: $(tail -20 "$work/configure.log")"
grep -qx "LISSAJOUS_TESTS:BOOL=OFF" build/CMakeCache.txt || fail "the plain configure asks for the test suite"
cmake --build build -j "$jobs" >"$work/build.log" 2>&1 || fail "cmake --build build: $(tail -20 "$work/build.log")"
bash "$here/check_install.sh" build "$work/src" "$id" || fail "cmake --install build"
echo PASS
