#!/usr/bin/env node
// The web page's figures in headless Chromium, driven as the end-to-end
// tests drive it (tests/e2e/web_driver.js): the size of the page's files
// (and gzipped), the time from navigation to the first frame from a local
// server, the time from the first key to the frame after it, the
// browser's CPU while the program waits for a key, the frames presented per
// second while drawing, and the drawing rate at U against the native
// headless rate of the same figure, measured right after the page's in
// each run. Each run starts a fresh browser (a cold cache); the figures are
// medians over the runs, with their range.
//
//   node bench/web_page_measure.js PAGE_FOLDER [--runs N] [--native FRONTEND_RATE] [--rate-only]
//
// --rate-only measures the drawing rate (and the native one) and nothing
// else, for trying out changes to it.
//
// The drawing rate is read from the picture itself: with ratio 1 and phase
// 90 the figure is one ellipse drawn over itself, in a new colour every
// 360 x PERIOD segments, so the times at which one of its pixels changes
// colour give the segments per second.
'use strict';

const { spawn, execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const driver = require('../tests/e2e/web_driver.js');

const args = process.argv.slice(2);
let page = null, runs = 5, native = null, rateOnly = false;
for (let i = 0; i < args.length; ++i) {
  if (args[i] === '--runs') runs = +args[++i];
  else if (args[i] === '--native') native = args[++i];
  else if (args[i] === '--rate-only') rateOnly = true;
  else if (!page) page = args[i];
  else throw new Error(`unknown argument ${args[i]}`);
}
if (!page || !fs.existsSync(path.join(page, 'index.html'))) {
  process.stderr.write('usage: web_page_measure.js PAGE_FOLDER [--runs N] [--native FRONTEND_RATE] [--rate-only]\n');
  process.exit(2);
}

const ratePeriod = 32767;  // colour changes every 11.8 million segments
const sleep = driver.sleep;
const median = (values) => {
  const v = [...values].sort((a, b) => a - b);
  return v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
};
const summary = (values, digits = 1) =>
  values.length ? `${median(values).toFixed(digits)} (${Math.min(...values).toFixed(digits)}–` +
    `${Math.max(...values).toFixed(digits)}, ${values.length} runs)` : 'not measured';

function pageFiles(folder) {
  const files = [];
  for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
    const full = path.join(folder, entry.name);
    if (entry.isDirectory()) files.push(...pageFiles(full));
    else files.push({ name: path.relative(page, full), bytes: fs.statSync(full).size });
  }
  return files;
}

function startServer() {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '-d', page],
      { stdio: ['ignore', 'pipe', 'pipe'] });
    let text = '';
    const timer = setTimeout(() => reject(new Error(`no server: ${text}`)), 10000);
    server.stdout.on('data', (d) => {
      text += d;
      const m = / port (\d+)/.exec(text);
      if (m) {
        clearTimeout(timer);
        resolve({ server, url: `http://127.0.0.1:${m[1]}/index.html` });
      }
    });
    server.stderr.on('data', () => {});  // the request log
  });
}

// Per cent of one core, and the shares by kind of process as text.
const cpuShares = {};
async function cpuOver(browser, settleMs, seconds, what) {
  await sleep(settleMs);
  const words = (await driver.command(browser, `cpu ${seconds}`)).split(' ');
  if (what) (cpuShares[what] = cpuShares[what] || []).push(words.slice(2).join(' '));
  return parseFloat(words[0]);
}

function nativeRate() {
  const out = execFileSync(native, ['--headless', '1', '90', String(ratePeriod)], { encoding: 'utf8' });
  return parseFloat(/headless: (\d+)/.exec(out)[1]);
}

async function typeDialogue(browser, ratio, phase, period) {
  await driver.command(browser, 'focus');
  await driver.command(browser, `type ${ratio}`);
  await driver.command(browser, 'key Enter');
  await driver.command(browser, `type ${phase}`);
  await driver.command(browser, 'key Enter');
  await driver.command(browser, `type s${period}`);
  await driver.command(browser, 'key Enter');
}

// Colour changes of one pixel of the figure, as the page shows it in each
// animation frame, over `seconds`.
async function colourChanges(browser, seconds) {
  return browser.evaluate(`new Promise((resolve) => {
    const c = [...document.querySelectorAll('canvas')].sort((a, b) => b.width * b.height - a.width * a.height)[0];
    const copy = document.createElement('canvas');
    copy.width = c.width; copy.height = c.height;
    const g = copy.getContext('2d', { willReadFrequently: true });
    g.drawImage(c, 0, 0);
    // The figure's rows: the top 166 of 200.
    const rows = Math.floor(c.height * 166 / 200);
    const all = g.getImageData(0, 0, c.width, rows).data;
    let px = -1, py = -1;
    for (let i = 0; i < all.length && px < 0; i += 4)
      if (all[i] + all[i + 1] + all[i + 2] > 60) { px = (i / 4) % c.width; py = Math.floor(i / 4 / c.width); }
    if (px < 0) { resolve({ error: 'no figure on the canvas' }); return; }
    const one = document.createElement('canvas');
    one.width = one.height = 1;
    const h = one.getContext('2d', { willReadFrequently: true });
    const changes = [];
    let last = null, frames = 0;
    const end = performance.now() + ${seconds * 1000};
    const tick = (time) => {
      h.drawImage(c, px, py, 1, 1, 0, 0, 1, 1);
      const d = h.getImageData(0, 0, 1, 1).data;
      const colour = d[0] + ',' + d[1] + ',' + d[2];
      ++frames;
      if (last !== null && colour !== last) changes.push(time);
      last = colour;
      if (time < end) requestAnimationFrame(tick); else resolve({ changes, frames, px, py });
    };
    requestAnimationFrame(tick);
  })`, true);
}

async function oneRun(url) {
  const browser = new driver.Browser();
  try {
    await browser.attach();
    const result = {};
    if (!rateOnly) result.idleBlank = await cpuOver(browser, 2000, 4, 'about:blank');
    await driver.command(browser, `open ${url}`);
    result.firstFrame = parseFloat(await driver.command(browser, 'wait-frame 10000'));
    if (!rateOnly) {
      result.cpuRatioPrompt = await cpuOver(browser, 2000, 4, 'ratio prompt');
      // The first key of the visit: from its keydown to the next frame put
      // on the canvas (its echo).
      await driver.command(browser, 'focus');
      await browser.evaluate(`window.__firstKey = new Promise((resolve) => {
        let keyAt = null;
        document.addEventListener('keydown', () => { if (keyAt === null) keyAt = performance.now(); }, true);
        const put = CanvasRenderingContext2D.prototype.putImageData;
        CanvasRenderingContext2D.prototype.putImageData = function (...args) {
          const result = put.apply(this, args);
          if (keyAt !== null) resolve(performance.now() - keyAt);
          return result;
        };
      }); 0`);
      await driver.command(browser, 'type 2');
      result.firstKey = await browser.evaluate('__firstKey', true);
      await driver.command(browser, 'key Backspace');
    }

    await typeDialogue(browser, 1, 90, ratePeriod);
    if (!rateOnly) result.cpuStartKey = await cpuOver(browser, 1500, 4, 'start key');
    await driver.command(browser, 'key space');
    await driver.command(browser, 'type u');
    await sleep(1500);
    const seen = await colourChanges(browser, 8);
    if (seen.error) throw new Error(seen.error);
    const c = seen.changes;
    if (c.length >= 2)
      result.rate = ((c.length - 1) * 360 * ratePeriod) / ((c[c.length - 1] - c[0]) / 1000);
    result.rateChanges = c.length;
    // The native rate right after, so that each pair sees the same machine.
    if (native && result.rate) {
      await driver.command(browser, 'type m');
      result.native = nativeRate();
      result.ratio = (result.rate / result.native) * 100;
    }
    if (rateOnly) return result;

    // A figure that changes every frame, for the frames presented.
    await driver.command(browser, `open ${url}`);
    await driver.command(browser, 'wait-frame 10000');
    await typeDialogue(browser, 3.7, 0, 10);
    await driver.command(browser, 'key space');
    await driver.command(browser, 'type u');
    await sleep(1500);
    const before = JSON.parse(await driver.command(browser, 'probe'));
    await sleep(5000);
    const after = JSON.parse(await driver.command(browser, 'probe'));
    result.fps = ((after.drawnFrames - before.drawnFrames) / (after.now - before.now)) * 1000;
    result.cpuDrawingU = await cpuOver(browser, 0, 4);
    await driver.command(browser, 'type m');
    result.cpuDrawingM = await cpuOver(browser, 2000, 4, 'drawing at M');
    return result;
  } finally {
    browser.close();
  }
}

async function main() {
  // Each page is an .html with the .js and .wasm of its name, if any (a
  // page in one file has none).
  const files = pageFiles(page);
  const bytesOf = new Map(files.map((f) => [f.name, f.bytes]));
  for (const html of files.filter((f) => f.name.endsWith('.html'))) {
    const base = html.name.slice(0, -5);
    const parts = [html.name, `${base}.js`, `${base}.wasm`].filter((name) => bytesOf.has(name));
    const total = parts.reduce((sum, name) => sum + bytesOf.get(name), 0);
    const gzipped = parts.reduce((sum, name) =>
      sum + zlib.gzipSync(fs.readFileSync(path.join(page, name)), { level: 9 }).length, 0);
    console.log(`page ${html.name}: ${total} bytes, ${gzipped} gzipped (targets <= 300 KB, <= 150 KB): ` +
      parts.map((name) => `${name} ${bytesOf.get(name)}`).join(', '));
  }

  const { server, url } = await startServer();
  const results = [];
  try {
    for (let run = 1; run <= runs; ++run) {
      const r = await oneRun(url);
      results.push(r);
      const rate = `rate ${r.rate ? Math.round(r.rate) : '-'} segments/s (${r.rateChanges} colour changes)` +
        (r.native ? `, native ${Math.round(r.native)} (${r.ratio.toFixed(1)} %)` : '');
      if (rateOnly) console.log(`run ${run}: ${rate}`);
      else console.log(`run ${run}: first frame ${r.firstFrame.toFixed(1)} ms, first key ${r.firstKey.toFixed(1)} ms, ${rate}` +
        `, ${r.fps.toFixed(1)} fps, CPU % blank ${r.idleBlank}` +
        ` / ratio prompt ${r.cpuRatioPrompt} / start key ${r.cpuStartKey} / U ${r.cpuDrawingU} / M ${r.cpuDrawingM}`);
    }
  } finally {
    server.kill();
  }
  const pick = (key) => results.map((r) => r[key]).filter((v) => typeof v === 'number' && isFinite(v));
  const rates = pick('rate');
  const rateLines = () => {
    console.log(`drawing rate at U, ratio 1 / phase 90 / period ${ratePeriod}: ${summary(rates, 0)} segments/s`);
    if (native) {
      console.log(`native headless, same figure, right after each page run: ${summary(pick('native'), 0)} segments/s`);
      console.log(`page against native, median of the pairs (target >= 90 %): ${summary(pick('ratio'), 1)} %`);
    }
  };
  if (rateOnly) {
    rateLines();
    return;
  }
  console.log(`first frame after navigation, ms (target <= 300): ${summary(pick('firstFrame'))}`);
  console.log(`first key to the frame after it, ms: ${summary(pick('firstKey'))}`);
  console.log(`frames presented per second while drawing at U (target 60): ${summary(pick('fps'))}`);
  console.log('browser CPU, % of one core (all its processes):');
  console.log(`  about:blank: ${summary(pick('idleBlank'), 2)}`);
  console.log(`  at the ratio prompt (target ~0): ${summary(pick('cpuRatioPrompt'), 2)}`);
  console.log(`  at "Any key to start" (target ~0): ${summary(pick('cpuStartKey'), 2)}`);
  console.log(`  drawing at U: ${summary(pick('cpuDrawingU'), 2)}`);
  console.log(`  drawing at M: ${summary(pick('cpuDrawingM'), 2)}`);
  rateLines();
  console.log('CPU by kind of browser process, each run:');
  for (const [what, lines] of Object.entries(cpuShares)) console.log(`  ${what}: ${lines.join(' | ')}`);
}

main().catch((e) => {
  console.error(`web_page_measure: ${e.message}`);
  process.exit(1);
});
