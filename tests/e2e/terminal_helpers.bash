# Shared by the terminal_*.sh end-to-end tests: runs the binary in a private
# tmux server and reads its screen back. Sourced, not run.
set -euo pipefail

binary=${1:?usage: $0 path/to/lissajous}
binary=$(cd "$(dirname "$binary")" && pwd)/$(basename "$binary")
work=$(mktemp -d)
socket="lissajous-e2e-$$"
tmux_() { tmux -u -L "$socket" -f /dev/null "$@"; }
timeout_seconds=${E2E_TIMEOUT:-30}

cleanup() {
  tmux_ kill-server 2>/dev/null || true
  [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  if [ -f "$work/screen" ]; then
    echo "--- screen ---" >&2
    cat "$work/screen" >&2
  fi
  exit 1
}

# Starts the binary in an 80x25 pane. The wrapper records the terminal
# modes before and after, and the exit status.
start_program() {
  cat >"$work/wrapper" <<WRAPPER
stty -g >"$work/modes-before"
env -u DISPLAY -u WAYLAND_DISPLAY LANG=C.UTF-8 sh -c 'echo \$\$ >"\$1"; exec "\$0"' "$binary" "$work/pid" 2>"$work/stderr" \
  && status=0 || status=\$?
stty -g >"$work/modes-after"
echo \$status >"$work/status"
exec sleep 600
WRAPPER
  tmux_ new-session -d -x "${1:-80}" -y "${2:-25}" "sh $work/wrapper"
  tmux_ pipe-pane -o "cat >>$work/output"
}

screen() { tmux_ capture-pane -p >"$work/screen"; cat "$work/screen"; }

# Polls the screen until it shows the text.
wait_for() {
  local text=$1 deadline=$((SECONDS + timeout_seconds))
  while :; do
    if tmux_ capture-pane -p >"$work/screen" 2>/dev/null && grep -qF -- "$text" "$work/screen"; then return 0; fi
    [ $SECONDS -ge $deadline ] && fail "the screen never showed: $text"
    sleep 0.1
  done
}

# Row n (1-based) of the screen.
row() { tmux_ capture-pane -p | sed -n "${1}p"; }

type_text() { tmux_ send-keys -l -- "$1"; }
press() { tmux_ send-keys "$@"; }

# Waits for the program to end; prints its exit status.
wait_exit() {
  local deadline=$((SECONDS + timeout_seconds))
  until [ -s "$work/status" ]; do
    [ $SECONDS -ge $deadline ] && fail "the program did not end"
    sleep 0.1
  done
  cat "$work/status"
}

program_pid() {
  local deadline=$((SECONDS + timeout_seconds))
  until [ -s "$work/pid" ]; do
    [ $SECONDS -ge $deadline ] && fail "no program pid"
    sleep 0.1
  done
  cat "$work/pid"
}

# The terminal is as the program found it: main screen, cursor shown, the
# same tty modes.
expect_terminal_given_back() {
  [ "$(tmux_ display -p '#{alternate_on}')" = 0 ] || fail "still on the alternate screen"
  [ "$(tmux_ display -p '#{cursor_flag}')" = 1 ] || fail "cursor still hidden"
  cmp -s "$work/modes-before" "$work/modes-after" || fail "tty modes not restored"
  # The cursor shape went back to the terminal's default.
  grep -qF $'\e[0 q' "$work/output" || fail "cursor shape not reset"
}

# The ratio, the phase and the period dialogue up to "Any key to start".
dialogue_until_start() {
  local ratio=$1 phase=$2 period=$3
  wait_for "Frequency Ratio (Vert/Hor) = ?"
  type_text "$ratio"; press Enter
  wait_for "Initial Phase Diff. (Deg)  = ?"
  type_text "$phase"; press Enter
  wait_for "(S)et  or  (A)utomatic  ?"
  type_text s
  wait_for "Color Change Cycle Period = ?"
  type_text "$period"; press Enter
  wait_for "Any key to start  . . ."
}

# The bells the program has rung so far (BEL bytes in its output).
bell_count() { tr -cd '\a' <"$work/output" | wc -c; }

# Waits until the bells rung pass the count given.
wait_for_bell_after() {
  local before=$1 deadline=$((SECONDS + timeout_seconds))
  until [ "$(bell_count)" -gt "$before" ]; do
    [ $SECONDS -ge $deadline ] && fail "no bell rang"
    sleep 0.1
  done
}

# As start_program, with extra environment words (VAR=value ...), standard
# input from a file when one is named, and a size. Besides the status it
# records in $work/signal the signal that killed the program (0 when it
# exited). The shell around the program outlives the Ctrl+C, Ctrl+\ and
# Ctrl+Z that the tests type.
start_program_with() {  # env words, input file or "", columns, rows
  local environment=$1 input=${2:-} redirect=""
  [ -n "$input" ] && redirect="<$input"
  rm -f "$work/status" "$work/signal" "$work/pid" "$work/stderr"
  : >"$work/output"
  cat >"$work/wrapper" <<WRAPPER
trap : INT QUIT TSTP
ulimit -c 0
stty -g >"$work/modes-before"
env -u DISPLAY -u WAYLAND_DISPLAY LANG=C.UTF-8 $environment perl -e '
  system { \$ARGV[0] } @ARGV;
  open my \$out, ">", "$work/signal.new" or die; print \$out (\$? & 127), "\\n"; close \$out;
  exit((\$? & 127) ? 128 + (\$? & 127) : \$? >> 8)' \
  sh -c 'echo \$\$ >"\$1"; exec "\$0"' "$binary" "$work/pid" $redirect 2>"$work/stderr" && status=0 || status=\$?
stty -g >"$work/modes-after"
mv "$work/signal.new" "$work/signal"
echo \$status >"$work/status"
exec sleep 600
WRAPPER
  # A server of its own for each run: a server being killed may still hold
  # the old socket.
  tmux_ kill-server 2>/dev/null || true
  socket="$socket-x"
  tmux_ new-session -d -x "${3:-80}" -y "${4:-25}" "sh $work/wrapper"
  tmux_ pipe-pane -o "cat >>$work/output"
}

# start_program with arguments for the binary (simple words only): an
# 80x25 pane unless E2E_COLUMNS and E2E_ROWS say otherwise.
start_program_args() {
  local arguments="" argument
  for argument in "$@"; do arguments+=" '$argument'"; done
  cat >"$work/wrapper" <<WRAPPER
stty -g >"$work/modes-before"
env -u DISPLAY -u WAYLAND_DISPLAY LANG=C.UTF-8 sh -c 'echo \$\$ >"\$1"; shift; exec "\$@"' sh "$work/pid" "$binary"$arguments 2>"$work/stderr" \
  && status=0 || status=\$?
stty -g >"$work/modes-after"
echo \$status >"$work/status"
exec sleep 600
WRAPPER
  tmux_ new-session -d -x "${E2E_COLUMNS:-80}" -y "${E2E_ROWS:-25}" "sh $work/wrapper"
  tmux_ pipe-pane -o "cat >>$work/output"
}
