#!/usr/bin/env bash
# The page installable and offline: Chromium finds nothing against
# installing it (its manifest, icons, service worker); after one visit, with
# the network off and the server gone, a reload shows the title screen and
# the program runs.
source "$(dirname "${BASH_SOURCE[0]}")/web_helpers.bash"

start_browser 1280x1024
open_page
expect_canvas "title screen and the ratio prompt"

poll "the service worker in control" page_true "!!navigator.serviceWorker.controller"
echo "ok: the service worker keeps the page"
drive installable
[ "$reply" = "[]" ] || fail "Chromium's installability errors: $reply"
echo "ok: installable (no installability errors)"
drive eval "fetch('manifest.webmanifest').then((r) => r.json()).then((m) => [m.name, m.short_name, m.display,
  m.icons.map((i) => i.sizes).join(' ')].join(' | '))"
echo "ok: the manifest: $reply"

# The network off for the page, and the server gone as well (the service
# worker's own requests are not the page's).
drive offline on
kill "$server_pid"
wait "$server_pid" 2>/dev/null || true
server_pid=
# A file the page does not keep cannot be had now.
drive eval "fetch('no-such-file.txt?' + Date.now()).then(() => 'network', () => 'offline')"
[ "$reply" = '"offline"' ] || fail "the network is still there: $reply"
echo "ok: the network is off"
drive eval "location.reload()"
drive sleep 500
drive wait-frame 10000
expect_true "the page reloaded, from the service worker" \
  "(() => { const n = performance.getEntriesByType('navigation')[0];
     return !!n && n.type === 'reload' && n.workerStart > 0; })()"
drive focus
expect_canvas "the title screen with the network off"
type_text 1.5
press Enter
expect_canvas "the program runs offline" text:1.5 enter
drive offline off
