#!/usr/bin/env bash
# Runs the page's link (the arguments) and fails it when asyncify's lists
# name a function that the program does not have: a renamed function would
# otherwise drop out of the list without a word.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$@" 2>"$log"
status=$?
cat "$log" >&2
if grep -q 'Asyncify .*list contained a non-' "$log"; then
  echo "error: a name in the page's asyncify lists (cmake/Web.cmake) matches no function of the program" >&2
  exit 1
fi
exit "$status"
