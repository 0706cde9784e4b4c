# Shared by the window_wayland*.sh end-to-end tests: a private headless sway
# (wlroots' software renderer, no input devices) with the program's window on
# it, driven with swaymsg, and screenshots taken with grim. sway refuses to
# run as root, so a test run by root runs sway and the program as a system
# user of its own, with a runtime folder that only that user may enter.
# Sourced, not run.
source "$(dirname "${BASH_SOURCE[0]}")/window_helpers.bash"

for tool in sway swaymsg grim jq setpriv; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done

sway_pid=
test_user=lissajous-e2e
as_user=()
if [ "$(id -u)" = 0 ]; then
  # The Wayland tests run side by side: the first adds the user while the
  # others wait, rather than two useradds racing on a fresh machine.
  (
    flock 9
    id -u "$test_user" >/dev/null 2>&1 ||
      useradd --system --user-group --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$test_user"
  ) 9>/tmp/lissajous-e2e-user.lock || fail "cannot add the user $test_user"
  as_user=(setpriv --reuid="$test_user" --regid="$test_user" --init-groups)
  # A container without the right to change users: no unprivileged
  # compositor is possible here.
  if ! "${as_user[@]}" true 2>/dev/null; then
    echo "SKIP: cannot run as $test_user here" >&2
    exit 77
  fi
fi
run_as=(${as_user[@]+"${as_user[@]}"})

# The user's own folders, and a copy of the binary that it may run wherever
# the build is. The scratch folder lets the user through to them (and to the
# sanitizers' suppressions) but shows it nothing else.
chmod 711 "$work"
mkdir -m 700 "$work/runtime" "$work/home"
mkdir -m 755 "$work/bin"
cp "$binary" "$work/bin/"
binary=$work/bin/$(basename "$binary")
if [ -n "${as_user[*]}" ]; then
  chown "$test_user:" "$work/runtime" "$work/home" || fail "cannot give $test_user its folders"
fi
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime
unset DISPLAY WAYLAND_DISPLAY SWAYSOCK
# SDL's choice of video driver is the program's own (Wayland, once no X
# display is set).
unset SDL_VIDEODRIVER

cleanup_wayland() {
  [ -n "$sway_pid" ] && kill "$sway_pid" 2>/dev/null || true
  [ -n "$sway_pid" ] && wait "$sway_pid" 2>/dev/null || true
  cleanup
}
trap cleanup_wayland EXIT

# sway on a 1600x1000 output of its own; one window fills it.
start_sway() {
  rm -f "$work"/runtime/wayland-* "$work"/runtime/sway-ipc.*
  cat >"$work/sway.config" <<'CONFIG'
xwayland disable
default_border none
default_floating_border none
output * mode 1600x1000
CONFIG
  chmod 644 "$work/sway.config"
  # Who runs it and where its sockets go, for the log shown if it fails.
  { id "${test_user}" 2>&1; ls -ld "$XDG_RUNTIME_DIR"; } >"$work/sway.log"
  (exec env -i PATH="$PATH" HOME="$HOME" XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" WLR_BACKENDS=headless \
    WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 ${as_user[@]+"${as_user[@]}"} sway -c "$work/sway.config" \
    >>"$work/sway.log" 2>&1) &
  sway_pid=$!
  wait_helper sway "$sway_pid" "$work/sway.log" sway_ready
  echo "ok: sway on $WAYLAND_DISPLAY"
}
sway_ready() {
  local socket name
  for socket in "$XDG_RUNTIME_DIR"/sway-ipc.*.sock; do [ -S "$socket" ] && export SWAYSOCK=$socket; done
  for name in "$XDG_RUNTIME_DIR"/wayland-?; do [ -S "$name" ] && export WAYLAND_DISPLAY=${name##*/}; done
  [ -n "${SWAYSOCK:-}" ] && [ -n "${WAYLAND_DISPLAY:-}" ] &&
    [ "$(swaymsg -t get_outputs 2>/dev/null | jq -r '.[0].current_mode | "\(.width)x\(.height)"')" = 1600x1000 ]
}

# The program's window as sway places it: "X,Y WIDTHxHEIGHT".
geometry() {
  swaymsg -t get_tree 2>/dev/null |
    jq -r --arg title "$title" 'first(.. | select(.name? == $title and .pid? != null)) |
      "\(.rect.x),\(.rect.y) \(.rect.width)x\(.rect.height)"'
}
shot() {
  local place
  place=$(geometry) && [ -n "$place" ] && grim -t ppm -g "$place" "$work/shot.ppm" 2>/dev/null
}
# The window shows the model's picture after the same options and keys.
wait_window() { poll_program "the program's window" picture_matches "$@"; }

# Kills sway as the user's session would end; reaped quietly.
kill_sway() {
  disown "$sway_pid"
  kill "-$1" "$sway_pid"
  sway_pid=
}
