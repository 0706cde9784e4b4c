#!/usr/bin/env bash
# A hidden page draws nothing and its speed control reads no clock: shown
# again, the figure goes on at the speed it had, the first vertical cycle
# after the return within 10 % of the wanted time, at M and at S. Hidden
# as by another tab in front, and frozen as a browser freezes a page.
source "$(dirname "${BASH_SOURCE[0]}")/web_helpers.bash"

start_browser 1280x1024
start_server
# Ratio 1, phase 90, period 1: one colour a vertical cycle, so that a pixel
# of the figure changes colour once a cycle.
drive open "$url?ratio=1&phase=90&period=1&speed=M"
drive wait-frame 10000
poll "drawing at M" screen_rows_have "Delay Factor = +[0-9]"

# Every colour change of one pixel of the figure, as the page shows it in
# each animation frame, from now on (window.__changes, performance.now()).
drive eval "(() => {
  const c = document.getElementById('screen'), one = document.createElement('canvas');
  one.width = one.height = 1;
  const g = one.getContext('2d', { willReadFrequently: true });
  const x = Math.floor(c.width * 0.99), y0 = Math.floor(c.height * 83 / 200);
  let last = null, px = x, py = y0;
  window.__changes = [];
  const tick = (time) => {
    g.drawImage(c, px, py, 1, 1, 0, 0, 1, 1);
    const d = g.getImageData(0, 0, 1, 1).data, colour = d[0] + ',' + d[1] + ',' + d[2];
    if (last !== null && colour !== last && colour !== '0,0,0' && last !== '0,0,0') __changes.push(time);
    if (colour !== '0,0,0') last = colour;
    requestAnimationFrame(tick);
  };
  const all = document.createElement('canvas');
  all.width = c.width; all.height = c.height;
  const a = all.getContext('2d'); a.drawImage(c, 0, 0);
  const data = a.getImageData(0, 0, c.width, c.height).data;
  for (let dy = 0; dy < 20 && last === null; ++dy)
    for (const yy of [y0 - dy, y0 + dy])
      for (let xx = c.width - 1; xx > c.width / 2 && last === null; --xx) {
        const i = (yy * c.width + xx) * 4;
        if (data[i] + data[i + 1] + data[i + 2] > 60) { px = xx; py = yy; last = ''; }
      }
  last = null;
  requestAnimationFrame(tick);
  return px + ',' + py;
})()"
echo "ok: watching the figure's pixel at $reply"

# The cycles (ms) between the colour changes after performance.now() >= FROM.
cycles_after() {  # FROM COUNT: sets $cycles once COUNT cycles are seen
  drive eval "(() => { const c = __changes.filter((t) => t >= $1);
    return c.length > $2 ? c.slice(1, $2 + 1).map((t, i) => Math.round(t - c[i])).join(' ') : ''; })()"
  cycles=${reply//\"/}
  last_seen=$reply
  [ -n "$cycles" ]
}
now_ms() { drive eval "performance.now()"; echo "${reply%.*}"; }
resumes() { drive eval "Module.lissajous.resumes"; echo "$reply"; }

within_ten_per_cent() {  # WANTED_MS WHAT CYCLES...
  local wanted=$1 what=$2
  shift 2
  local first=$1
  [ $((first * 10)) -ge $((wanted * 9)) ] && [ $((first * 10)) -le $((wanted * 11)) ] ||
    fail "$what: the first cycle after the return took $first ms, wanted $wanted ms within 10 % (cycles: $*)"
  echo "ok: $what: the first cycle after the return took $first ms of $wanted (cycles: $*)"
}

hidden_then_shown() {  # HOW WANTED_MS
  local how=$1 wanted=$2 before after shown
  local timeout_seconds=$((timeout_seconds + wanted * 4 / 1000))
  poll "two cycles at $wanted ms before hiding" cycles_after "$(now_ms)" 2
  echo "ok: cycles before: $cycles"
  if [ "$how" = frozen ]; then drive lifecycle frozen; else drive hide; fi
  drive sleep 300
  before=$(resumes)
  drive sleep 3000
  after=$(resumes)
  [ "$before" = "$after" ] || fail "$how: the program ran while the page was hidden ($before, then $after wake-ups)"
  echo "ok: $how for 3 s: the program held ($after wake-ups before and after)"
  if [ "$how" = frozen ]; then drive lifecycle active; else drive show; fi
  shown=$(now_ms)
  poll "two cycles after the return" cycles_after "$shown" 2
  # shellcheck disable=SC2086
  within_ten_per_cent "$wanted" "$how at $wanted ms a cycle" $cycles
}

hidden_then_shown hidden 500
hidden_then_shown frozen 500
drive focus
type_text s
hidden_then_shown hidden 4000
