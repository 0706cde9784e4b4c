#!/usr/bin/env bash
# Without a graphical display the program shows its screen in the terminal:
# DISPLAY unset, naming a display that does not answer, or a Wayland display
# that is not there; standard error stays empty.
source "$(dirname "${BASH_SOURCE[0]}")/window_helpers.bash"

# A tmux server of its own for each run.
runs=0
socket() { echo "lissajous-window-fallback-$$-$runs"; }
tmux_() { tmux -u -L "$(socket)" -f /dev/null "$@"; }
end_runs() {
  while [ $runs -gt 0 ]; do
    tmux_ kill-server 2>/dev/null || true
    rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$(socket)"
    runs=$((runs - 1))
  done
}
trap 'end_runs; cleanup' EXIT

pane_shows() { tmux_ capture-pane -p >"$work/screen" 2>/dev/null && grep -qF -- "$1" "$work/screen"; }

# Runs the program in an 80x25 pane with the given environment changes,
# reaches the first prompt, then ends it with Ctrl+C and a key.
run_in_terminal() {
  local what=$1
  shift
  rm -f "$work/status" "$work/screen"
  cat >"$work/wrapper" <<WRAPPER
env -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR $* LANG=C.UTF-8 LSAN_OPTIONS="$LSAN_OPTIONS:print_suppressions=0" "$binary" 2>"$work/stderr" && status=0 || status=\$?
echo \$status >"$work/status"
exec sleep 600
WRAPPER
  runs=$((runs + 1))
  tmux_ new-session -d -x 80 -y 25 "sh $work/wrapper"
  poll "$what: the title in the terminal" pane_shows "**  LISSAJOUS FIGURES  **"
  poll "$what: the ratio prompt in the terminal" pane_shows "Frequency Ratio (Vert/Hor) = ?"
  tmux_ send-keys C-c
  poll "$what: the break report" pane_shows "Hit any key to return to system"
  tmux_ send-keys Enter
  poll "$what: the program to end" test -s "$work/status"
  [ "$(cat "$work/status")" = 0 ] || fail "$what: exit status $(cat "$work/status")"
  [ ! -s "$work/stderr" ] || fail "$what: the program wrote to standard error"
  echo "ok: $what: the terminal front end ran the program"
}

run_in_terminal "DISPLAY unset" -u DISPLAY

# A display name with no server behind it.
number=900
while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do number=$((number + 1)); done
run_in_terminal "DISPLAY=:$number, no server" DISPLAY=":$number"

# Wayland named but unusable: no runtime folder to look in, a socket name
# in one where nobody listens, a path with nothing behind it.
run_in_terminal "WAYLAND_DISPLAY without XDG_RUNTIME_DIR" -u DISPLAY WAYLAND_DISPLAY=wayland-9
mkdir -p "$work/runtime"
chmod 700 "$work/runtime"
run_in_terminal "WAYLAND_DISPLAY, no compositor" -u DISPLAY XDG_RUNTIME_DIR="$work/runtime" WAYLAND_DISPLAY=wayland-9
run_in_terminal "WAYLAND_DISPLAY a path, no compositor" -u DISPLAY WAYLAND_DISPLAY="$work/runtime/nothing"
