#!/usr/bin/env bash
# Debian's xscreensaver itself runs the program as its only hack: once
# activated, the screen shows the figure, compared pixel by pixel with the
# model's picture; deactivated, the hack is gone.
source "$(dirname "${BASH_SOURCE[0]}")/window_helpers.bash"

for tool in xscreensaver xscreensaver-command; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done
unset XSCREENSAVER_WINDOW
start_bare_xvfb 800x600x24

# xscreensaver launches no hacks as root: as root, it runs as nobody, with a
# home and a copy of the program that nobody can reach.
chmod 755 "$work"
home=$work/home
mkdir -p "$home"
hack=$home/lissajous
cp "$binary" "$hack"
chmod 755 "$hack"
cat >"$home/.xscreensaver" <<SETTINGS
mode: one
selected: 0
splash: False
fade: False
unfade: False
lock: False
programs: $hack --root --ratio 1.5 --phase 90 --period 32767 --speed U \\n
SETTINGS
as_user=()
if [ "$(id -u)" = 0 ]; then
  chown -R nobody:nogroup "$home"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
saver() { "${as_user[@]}" env HOME="$home" "$@"; }

saver xscreensaver -no-splash >"$work/xscreensaver.log" 2>&1 &
saver_pid=$!
trap 'saver xscreensaver-command -exit >/dev/null 2>&1 || true; kill "$saver_pid" 2>/dev/null || true; cleanup' EXIT
saver_ready() { saver xscreensaver-command -time >/dev/null 2>&1; }
wait_helper xscreensaver "$saver_pid" "$work/xscreensaver.log" saver_ready
saver xscreensaver-command -activate >/dev/null

window=$(xwininfo -root | awk '/Window id:/ { print $4 }')
expect_picture "the figure on the screen, drawn by the hack" --ratio=1.5 --phase=90 --period=32767 --speed=U idle:2000
pgrep -f "^$hack " >/dev/null || fail "no hack running"

saver xscreensaver-command -deactivate >/dev/null
poll "the hack to end" sh -c "! pgrep -f '^$hack ' >/dev/null"
echo "ok: deactivated, the hack has ended"
