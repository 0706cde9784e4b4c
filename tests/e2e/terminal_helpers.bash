# Shared by the terminal_*.sh end-to-end tests: runs the binary in a private
# tmux server and reads its screen back. Sourced, not run.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"

# The server's socket in the scratch folder, which goes with it.
socket="$work/tmux"
tmux_() { tmux -u -S "$socket" -f /dev/null "$@"; }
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

# Opens a pane on a fresh tmux server that runs the command; what the
# pane is sent goes to $work/output.
open_pane() {  # command, columns, rows
  # A server of its own for each run: a server being killed may still hold
  # the old socket.
  tmux_ kill-server 2>/dev/null || true
  panes=$((${panes:-0} + 1))
  socket="$work/tmux-$panes"
  : >"$work/output"
  tmux_ new-session -d -x "${2:-80}" -y "${3:-25}" "$1"
  tmux_ pipe-pane -o "cat >>$work/output"
}

# Starts the binary (or $program) in a pane, by default 80x25, its standard
# error to $work/stderr (left on the pane when program_stderr=pane). The wrapper records the
# terminal modes before and after, the exit status, and in $work/signal the
# signal that killed the program (0 when it exited). The shell around the
# program outlives the Ctrl+C, Ctrl+\ and Ctrl+Z that the tests type.
start_program_with() {  # env words (-u NAME unsets one), input file or "", columns, rows, then arguments (simple words)
  local environment=$1 input=${2:-} columns=${3:-80} rows=${4:-25} redirect="" arguments="" argument
  local unsets="" assignments="" words i errors=" 2>\"$work/stderr\""
  [ "${program_stderr:-}" = pane ] && errors=""
  shift $(($# < 4 ? $# : 4))
  [ -n "$input" ] && redirect="<$input"
  for argument in "$@"; do arguments+=" '$argument'"; done
  # env takes its -u options before the assignments.
  read -ra words <<<"$environment"
  for ((i = 0; i < ${#words[@]}; i++)); do
    if [ "${words[i]}" = -u ]; then
      unsets+=" -u ${words[i + 1]}"
      i=$((i + 1))
    else
      assignments+=" ${words[i]}"
    fi
  done
  rm -f "$work/status" "$work/signal" "$work/pid" "$work/stderr"
  cat >"$work/wrapper" <<WRAPPER
trap : INT QUIT TSTP
ulimit -c 0
stty -g >"$work/modes-before"
env -u DISPLAY -u WAYLAND_DISPLAY$unsets LANG=C.UTF-8$assignments perl -e '
  system { \$ARGV[0] } @ARGV;
  open my \$out, ">", "$work/signal.new" or die; print \$out (\$? & 127), "\\n"; close \$out;
  exit((\$? & 127) ? 128 + (\$? & 127) : \$? >> 8)' \
  sh -c 'echo \$\$ >"\$1"; shift; exec "\$@"' sh "$work/pid" "${program:-$binary}"$arguments $redirect$errors \
  && status=0 || status=\$?
stty -g >"$work/modes-after"
mv "$work/signal.new" "$work/signal"
echo \$status >"$work/status"
exec sleep 600
WRAPPER
  open_pane "sh $work/wrapper" "$columns" "$rows"
}

start_program() { start_program_with "" "" "${1:-80}" "${2:-25}"; }

# With arguments for the binary: an 80x25 pane unless E2E_COLUMNS and
# E2E_ROWS say otherwise.
start_program_args() { start_program_with "" "" "${E2E_COLUMNS:-80}" "${E2E_ROWS:-25}" "$@"; }

screen() { tmux_ capture-pane -p >"$work/screen"; cat "$work/screen"; }
screen_shows() { tmux_ capture-pane -p >"$work/screen" 2>/dev/null && grep -qF -- "$1" "$work/screen"; }
screen_lacks() { ! screen_shows "$1"; }

# Polls the screen until it shows the text.
wait_for() { poll "the screen to show: $1" screen_shows "$1"; }

# Row n (1-based) of the screen.
row() { tmux_ capture-pane -p | sed -n "${1}p"; }
row_matches() { last_seen=$(row "$1"); [[ "$last_seen" =~ $2 ]]; }
wait_for_row() {  # row, extended regular expression
  poll "row $1 to match $2" row_matches "$1" "$2"
}

type_text() { tmux_ send-keys -l -- "$1"; }
press() { tmux_ send-keys "$@"; }

# Waits for the program to end; prints its exit status.
wait_exit() {
  poll "the program to end" test -s "$work/status"
  cat "$work/status"
}

program_pid() {
  poll "the program's pid" test -s "$work/pid"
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

# Types the answer to a question once the screen shows it.
answer() {  # question, answer
  wait_for "$1"
  type_text "$2"; press Enter
}

# The ratio and the phase, up to the choice of the period.
answer_ratio_and_phase() {  # ratio, phase
  answer "Frequency Ratio (Vert/Hor) = ?" "$1"
  answer "Initial Phase Diff. (Deg)  = ?" "$2"
  wait_for "(S)et  or  (A)utomatic  ?"
}

# The period asked for (after S, or when none was found), its
# confirmation, up to "Any key to start".
answer_period() {  # period
  answer "Color Change Cycle Period = ?" "$1"
  wait_for "Color Change Cycle Period =  $1"
  wait_for "Any key to start  . . ."
}

# The ratio, the phase and the period dialogue up to "Any key to start".
dialogue_until_start() {  # ratio, phase, period
  answer_ratio_and_phase "$1" "$2"
  type_text s
  answer_period "$3"
}

# The bells the program has rung so far (BEL bytes in its output).
bell_count() { tr -cd '\a' <"$work/output" | wc -c; }

# Waits until the bells rung pass the count given.
bells_after() { [ "$(bell_count)" -gt "$1" ]; }
wait_for_bell_after() { poll "a bell" bells_after "$1"; }
