#!/usr/bin/env node
// Drives headless Chromium over the DevTools protocol for the web page's
// end-to-end tests and measurements, with Node's own modules only: the
// browser talks on fds 3 and 4 (--remote-debugging-pipe), NUL-terminated
// JSON. Reads one command a line on standard input and answers each with
// one line, "ok ..." or "error ...", so that a shell script can hold it as
// a coprocess.
//
//   node web_driver.js [--size WIDTHxHEIGHT] [--chromium PATH]
//
// or require()d, for its Browser and command().
//
// Commands:
//   open URL                 load the page (with the canvas probe below)
//   wait-frame [MS]          until the canvas has been drawn; answers the
//                            milliseconds from navigation to the first draw
//   focus                    click the middle of the canvas, as a user would
//   click TEXT               click the middle of the button or link that
//                            shows TEXT
//   type TEXT                each character as a key press (US layout)
//   key NAME...              named keys, with modifiers: Enter, alt+Enter,
//                            Backspace, ArrowLeft, ctrl+c, F1, u, space ...
//   rawkey KEY CODE          one key typing KEY from the key CODE, as a
//                            keyboard of another layout sends it
//   canvas FILE.ppm          the canvas's own pixels; answers WIDTHxHEIGHT
//   shot FILE.ppm            a screenshot of the canvas as shown; answers
//                            WIDTHxHEIGHT X Y (its place in the page)
//   page-shot FILE.ppm       a screenshot of the whole page
//   viewport WIDTHxHEIGHT [RATIO]
//                            resize the page's viewport (device pixels per
//                            CSS pixel: 1 unless given)
//   phone WIDTHxHEIGHT RATIO a phone's screen: mobile, touch, that ratio
//   tap [TEXT]               a tap on the middle of the canvas (or of the
//                            button that shows TEXT)
//   insert TEXT              text as a soft keyboard commits it (no keys;
//                            \n is a line break)
//   softkey NAME             a soft keyboard's key: a keydown with no code
//                            (Enter, Backspace, or a character)
//   compose TEXT             an input method's composition of TEXT, then
//                            its commit
//   ax                       the accessibility tree's names in document
//                            order, as a JSON list of [role, name]
//   focused                  the focused element: a button's text, or the
//                            element's id; empty for none
//   lifecycle STATE          frozen or active (Page.setWebLifecycleState);
//                            active shows the page again
//   hide, show               another tab in front of the page, and gone
//   offline on|off           the network as the page sees it
//   installable              Chromium's installability errors, as JSON
//   eval EXPRESSION          answers the value as JSON
//   text                     the page's visible text, as JSON
//   probe                    the canvas probe's counters, as JSON
//   cpu SECONDS              CPU of the browser's processes over that time,
//                            in per cent of one core; then their number and
//                            each kind's share (renderer=..., gpu-process=...)
//   sleep MS
//   quit
'use strict';

const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const readline = require('readline');
const zlib = require('zlib');

// The browser's window and viewport, and the browser to run; the command
// line sets them when this runs as a program.
let size = { width: 1280, height: 1024 };
let chromiumPath = process.env.CHROMIUM || 'chromium';

function fail(message) {
  process.stderr.write(`web_driver: ${message}\n`);
  process.exit(2);
}

// Counts what the page draws into canvases, from before the page's own
// scripts run: the first draw, all draws, and the animation frames in which
// something was drawn (the frames presented); the tones it plays; and its
// wake-ups: the callbacks of its timers and animation frames, and the
// messages it posts itself (each one a task on its own thread).
const probeSource = `(() => {
  const probe = { firstDraw: -1, draws: 0, drawnFrames: 0, tones: [], wakeups: 0 };
  const frame = window.requestAnimationFrame.bind(window);
  const counted = (callback) => function (...args) {
    ++probe.wakeups;
    return callback.apply(this, args);
  };
  for (const name of ['setTimeout', 'setInterval', 'requestAnimationFrame']) {
    const original = window[name];
    window[name] = function (callback, ...rest) {
      return original.call(window, typeof callback === 'function' ? counted(callback) : callback, ...rest);
    };
  }
  if (window.MessagePort) {
    const post = MessagePort.prototype.postMessage;
    MessagePort.prototype.postMessage = function (...args) {
      ++probe.wakeups;
      return post.apply(this, args);
    };
  }
  // The probe's own frame callback runs only after a draw, so that it
  // wakes the page no more often than the page itself does.
  let frameAsked = false;
  const tick = () => {
    frameAsked = false;
    ++probe.drawnFrames;
  };
  const note = () => {
    if (probe.firstDraw < 0) probe.firstDraw = performance.now();
    ++probe.draws;
    if (!frameAsked) {
      frameAsked = true;
      frame(tick);
    }
  };
  const wrap = (proto, names) => {
    if (!proto) return;
    for (const name of names) {
      const original = proto[name];
      if (typeof original !== 'function') continue;
      // Scratch canvases off the page (the driver's own read-backs) do not count.
      proto[name] = function (...args) {
        if (!(this.canvas && this.canvas.isConnected === false)) note();
        return original.apply(this, args);
      };
    }
  };
  wrap(window.CanvasRenderingContext2D && CanvasRenderingContext2D.prototype,
       ['putImageData', 'drawImage', 'fillRect']);
  wrap(window.WebGLRenderingContext && WebGLRenderingContext.prototype, ['drawArrays', 'drawElements']);
  wrap(window.WebGL2RenderingContext && WebGL2RenderingContext.prototype, ['drawArrays', 'drawElements']);
  wrap(window.ImageBitmapRenderingContext && ImageBitmapRenderingContext.prototype, ['transferFromImageBitmap']);
  // Tones started through Web Audio: the bell.
  if (window.OscillatorNode) {
    const start = OscillatorNode.prototype.start;
    OscillatorNode.prototype.start = function (...args) {
      probe.tones.push(this.frequency.value);
      return start.apply(this, args);
    };
  }
  Object.defineProperty(window, '__canvasProbe', { value: probe });
})();`;

// The US layout's keys for the characters a user types.
const shifted = { '!': '1', '@': '2', '#': '3', $: '4', '%': '5', '^': '6', '&': '7', '*': '8', '(': '9', ')': '0',
  _: '-', '+': '=', '{': '[', '}': ']', '|': '\\', ':': ';', '"': "'", '<': ',', '>': '.', '?': '/', '~': '`' };
const punctuation = { '-': ['Minus', 189], '=': ['Equal', 187], '[': ['BracketLeft', 219], ']': ['BracketRight', 221],
  '\\': ['Backslash', 220], ';': ['Semicolon', 186], "'": ['Quote', 222], ',': ['Comma', 188],
  '.': ['Period', 190], '/': ['Slash', 191], '`': ['Backquote', 192], ' ': ['Space', 32] };
const named = { Enter: [13, '\r'], Backspace: [8], Tab: [9], Escape: [27], Insert: [45], Delete: [46], Home: [36],
  End: [35], PageUp: [33], PageDown: [34], ArrowLeft: [37], ArrowUp: [38], ArrowRight: [39], ArrowDown: [40] };
for (let n = 1; n <= 12; ++n) named[`F${n}`] = [111 + n];

// A key as the browser reports it: key, code, key code and text (for keys
// that type a character), with the shift a character needs.
function characterKey(ch) {
  let base = ch, shift = false;
  if (/[A-Z]/.test(ch)) { base = ch.toLowerCase(); shift = true; }
  if (shifted[ch]) { base = shifted[ch]; shift = true; }
  let code, keyCode;
  if (/[a-z]/.test(base)) { code = `Key${base.toUpperCase()}`; keyCode = base.toUpperCase().charCodeAt(0); }
  else if (/[0-9]/.test(base)) { code = `Digit${base}`; keyCode = base.charCodeAt(0); }
  else if (punctuation[base]) [code, keyCode] = punctuation[base];
  else throw new Error(`no key for ${JSON.stringify(ch)}`);
  return { key: ch, code, keyCode, text: ch, shift };
}

function parseKey(written) {
  const parts = written.split('+');
  let name = parts.pop();
  if (name === '' && parts.length) { parts.pop(); name = '+'; }
  const mods = { alt: 1, ctrl: 2, meta: 4, shift: 8 };
  let modifiers = 0;
  for (const m of parts) {
    if (!(m.toLowerCase() in mods)) throw new Error(`unknown modifier ${m}`);
    modifiers |= mods[m.toLowerCase()];
  }
  let key;
  if (name === 'space') name = ' ';
  if (named[name]) {
    const [keyCode, text] = named[name];
    key = { key: name, code: name, keyCode, text };
  } else if ([...name].length === 1) {
    key = characterKey(name);
    if (key.shift) modifiers |= 8;
  } else {
    throw new Error(`unknown key ${name}`);
  }
  // With Ctrl or Alt held a key types no text in the browser.
  if (modifiers & 7) delete key.text;
  return { ...key, modifiers };
}

class Browser {
  constructor() {
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
    this.buffer = Buffer.alloc(0);
    this.profile = fs.mkdtempSync(path.join(os.tmpdir(), 'web-driver-'));
    const args = ['--headless=new', '--no-sandbox', '--remote-debugging-pipe', `--user-data-dir=${this.profile}`,
      `--window-size=${size.width},${size.height}`, '--no-first-run', '--no-default-browser-check',
      '--disable-extensions', '--disable-sync', '--disable-background-networking', '--disable-component-update',
      '--hide-scrollbars', '--mute-audio', '--force-device-scale-factor=1', 'about:blank'];
    this.child = spawn(chromiumPath, args, { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'], detached: true });
    this.log = '';
    this.child.stderr.on('data', (d) => { this.log = (this.log + d).slice(-20000); });
    this.child.on('exit', (code, signal) => {
      this.exited = true;
      for (const { reject } of this.pending.values())
        reject(new Error(`chromium ended (${signal || code}): ${this.log.trim().split('\n').slice(-3).join(' | ')}`));
      this.pending.clear();
    });
    this.child.on('error', (e) => {
      this.exited = true;
      for (const { reject } of this.pending.values()) reject(e);
      this.pending.clear();
    });
    // A browser that ended takes its pipe with it; the exit says why.
    this.child.stdio[3].on('error', () => {});
    this.child.stdio[4].on('data', (d) => this.receive(d));
  }

  receive(data) {
    this.buffer = Buffer.concat([this.buffer, data]);
    let end;
    while ((end = this.buffer.indexOf(0)) >= 0) {
      const message = JSON.parse(this.buffer.subarray(0, end).toString('utf8'));
      this.buffer = this.buffer.subarray(end + 1);
      if (message.id && this.pending.has(message.id)) {
        const { resolve, reject } = this.pending.get(message.id);
        this.pending.delete(message.id);
        if (message.error) reject(new Error(`${message.error.message} ${message.error.data || ''}`.trim()));
        else resolve(message.result);
      } else if (message.method) {
        for (const listener of this.listeners) listener(message);
      }
    }
  }

  send(method, params = {}, sessionId = this.session) {
    if (this.exited) return Promise.reject(new Error('chromium is not running'));
    const id = this.nextId++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    this.child.stdio[3].write(JSON.stringify(message) + '\0');
    return new Promise((resolve, reject) => this.pending.set(id, { resolve, reject }));
  }

  waitEvent(method, timeoutMs) {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.listeners = this.listeners.filter((l) => l !== listener);
        reject(new Error(`timed out waiting for ${method}`));
      }, timeoutMs);
      const listener = (message) => {
        if (message.method !== method || message.sessionId !== this.session) return;
        clearTimeout(timer);
        this.listeners = this.listeners.filter((l) => l !== listener);
        resolve(message.params);
      };
      this.listeners.push(listener);
    });
  }

  async attach() {
    const { targetInfos } = await this.send('Target.getTargets', {}, null);
    let page = targetInfos.find((t) => t.type === 'page');
    if (!page) {
      const { targetId } = await this.send('Target.createTarget', { url: 'about:blank' }, null);
      page = { targetId };
    }
    const { sessionId } = await this.send('Target.attachToTarget', { targetId: page.targetId, flatten: true }, null);
    this.session = sessionId;
    this.targetId = page.targetId;
    await this.send('Page.enable');
    await this.send('Runtime.enable');
    await this.send('Page.addScriptToEvaluateOnNewDocument', { source: probeSource });
    await this.send('Emulation.setDeviceMetricsOverride',
      { width: size.width, height: size.height, deviceScaleFactor: 1, mobile: false });
  }

  async evaluate(expression, awaitPromise = false) {
    const result = await this.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise });
    if (result.exceptionDetails) {
      const d = result.exceptionDetails;
      throw new Error(`page: ${(d.exception && d.exception.description) || d.text}`);
    }
    return result.result.value;
  }

  close() {
    if (!this.exited) {
      try { process.kill(-this.child.pid, 'SIGKILL'); } catch (e) { /* already gone */ }
    }
    fs.rmSync(this.profile, { recursive: true, force: true });
  }
}

// Minimal PNG reading: 8-bit RGB or RGBA, not interlaced, as the browser's
// screenshots are.
function decodePng(bytes) {
  if (bytes.readUInt32BE(0) !== 0x89504e47) throw new Error('not a PNG');
  let offset = 8, width = 0, height = 0, colourType = 0;
  const data = [];
  while (offset < bytes.length) {
    const length = bytes.readUInt32BE(offset);
    const type = bytes.toString('latin1', offset + 4, offset + 8);
    const body = bytes.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      colourType = body[9];
      if (body[8] !== 8 || (colourType !== 2 && colourType !== 6) || body[12] !== 0)
        throw new Error('unsupported PNG format');
    } else if (type === 'IDAT') {
      data.push(body);
    }
    offset += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const channels = colourType === 6 ? 4 : 3, stride = width * channels;
  const out = Buffer.alloc(width * height * 3);
  let previous = Buffer.alloc(stride), line = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const src = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? line[i - channels] : 0, b = previous[i], c = i >= channels ? previous[i - channels] : 0;
      let value = src[i];
      if (filter === 1) value += a;
      else if (filter === 2) value += b;
      else if (filter === 3) value += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        value += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[i] = value & 255;
    }
    for (let x = 0; x < width; ++x)
      for (let k = 0; k < 3; ++k) out[(y * width + x) * 3 + k] = line[x * channels + k];
    [previous, line] = [line, previous];
  }
  return { width, height, rgb: out };
}

function writePpm(file, width, height, rgb) {
  fs.writeFileSync(file, Buffer.concat([Buffer.from(`P6\n${width} ${height}\n255\n`, 'latin1'), rgb]));
}

// The canvas the program draws in: the largest one on the page.
const canvasExpression = `[...document.querySelectorAll('canvas')]
  .sort((a, b) => b.width * b.height - a.width * a.height)[0]`;

async function canvasRect(browser) {
  const rect = await browser.evaluate(`(() => { const c = ${canvasExpression};
    if (!c) return null; const r = c.getBoundingClientRect();
    return { x: r.left + scrollX, y: r.top + scrollY, width: r.width, height: r.height }; })()`);
  if (!rect) throw new Error('no canvas on the page');
  return rect;
}

// utime + stime in clock ticks of a process and all its descendants.
function treeTicks(root) {
  const children = new Map(), ticks = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try { stat = fs.readFileSync(`/proc/${entry}/stat`, 'latin1'); } catch (e) { continue; }
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    const pid = +entry, ppid = +fields[1];
    ticks.set(pid, +fields[11] + +fields[12]);
    if (!children.has(ppid)) children.set(ppid, []);
    children.get(ppid).push(pid);
  }
  let total = 0;
  const pids = [], byPid = new Map();
  const stack = [root];
  while (stack.length) {
    const pid = stack.pop();
    if (!ticks.has(pid)) continue;
    pids.push(pid);
    total += ticks.get(pid);
    byPid.set(pid, ticks.get(pid));
    stack.push(...(children.get(pid) || []));
  }
  return { total, pids, byPid };
}

// The kind of a browser process: its --type (renderer, gpu-process, ...),
// or "browser" for the main one.
function processKind(pid) {
  try {
    // Chromium rewrites its children's command lines as one string.
    const words = fs.readFileSync(`/proc/${pid}/cmdline`, 'latin1').split(/[\0 ]/);
    const type = words.find((w) => w.startsWith('--type='));
    if (!type) return 'browser';
    const utility = words.find((w) => w.startsWith('--utility-sub-type='));
    return utility ? utility.slice(19) : type.slice(7);
  } catch (e) {
    return 'gone';
  }
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function command(browser, line) {
  const space = line.indexOf(' ');
  const name = space < 0 ? line : line.slice(0, space);
  const rest = space < 0 ? '' : line.slice(space + 1);
  switch (name) {
    case 'open': {
      const loaded = browser.waitEvent('Page.loadEventFired', 30000);
      const { errorText } = await browser.send('Page.navigate', { url: rest });
      if (errorText) throw new Error(`cannot open ${rest}: ${errorText}`);
      await loaded;
      return '';
    }
    case 'wait-frame': {
      const deadline = Date.now() + (+rest || 10000);
      for (;;) {
        const first = await browser.evaluate('window.__canvasProbe ? window.__canvasProbe.firstDraw : -1');
        if (first >= 0) return first.toFixed(1);
        if (Date.now() > deadline) throw new Error('no frame drawn into a canvas');
        await sleep(10);
      }
    }
    case 'focus': {
      const r = await canvasRect(browser);
      const x = r.x + r.width / 2, y = r.y + r.height / 2;
      for (const type of ['mousePressed', 'mouseReleased'])
        await browser.send('Input.dispatchMouseEvent', { type, x, y, button: 'left', clickCount: 1 });
      return '';
    }
    case 'click': {
      const r = await browser.evaluate(`(() => {
        const want = ${JSON.stringify(rest)}.toLowerCase();
        const e = [...document.querySelectorAll('button, a, input[type=button]')]
          .find((b) => (b.innerText || b.value || '').trim().toLowerCase() === want && b.offsetParent !== null);
        if (!e) return null;
        const r = e.getBoundingClientRect();
        return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; })()`);
      if (!r) throw new Error(`no button "${rest}" on the page`);
      for (const type of ['mousePressed', 'mouseReleased'])
        await browser.send('Input.dispatchMouseEvent', { type, x: r.x, y: r.y, button: 'left', clickCount: 1 });
      return '';
    }
    case 'rawkey': {
      const [key, code] = rest.split(' ');
      const m = /^(?:Key|Digit)(.)$/.exec(code || '');
      if (!key || !m) throw new Error('usage: rawkey KEY CODE (a letter or digit key)');
      const common = { key, code, windowsVirtualKeyCode: m[1].charCodeAt(0), modifiers: 0 };
      await browser.send('Input.dispatchKeyEvent', { type: 'keyDown', ...common, text: key, unmodifiedText: key });
      await browser.send('Input.dispatchKeyEvent', { type: 'keyUp', ...common });
      return '';
    }
    case 'type':
    case 'key': {
      const keys = name === 'type' ? [...rest].map((ch) => characterKey(ch)).map((k) => ({ ...k,
        modifiers: k.shift ? 8 : 0 })) : rest.split(/\s+/).filter(Boolean).map(parseKey);
      for (const k of keys) {
        const common = { key: k.key, code: k.code, windowsVirtualKeyCode: k.keyCode, nativeVirtualKeyCode: k.keyCode,
          modifiers: k.modifiers };
        await browser.send('Input.dispatchKeyEvent', k.text !== undefined
          ? { type: 'keyDown', ...common, text: k.text, unmodifiedText: k.text }
          : { type: 'rawKeyDown', ...common });
        await browser.send('Input.dispatchKeyEvent', { type: 'keyUp', ...common });
        // A user's pace: each key in its own task of the page.
        await sleep(+(process.env.WEB_KEY_DELAY_MS || 20));
      }
      return '';
    }
    case 'canvas': {
      const got = await browser.evaluate(`(() => { const c = ${canvasExpression};
        if (!c) return null;
        const copy = document.createElement('canvas');
        copy.width = c.width; copy.height = c.height;
        const g = copy.getContext('2d');
        g.drawImage(c, 0, 0);
        const d = g.getImageData(0, 0, c.width, c.height).data;
        let s = '';
        for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
        return { width: c.width, height: c.height, data: btoa(s) }; })()`);
      if (!got) throw new Error('no canvas on the page');
      const rgba = Buffer.from(got.data, 'base64');
      const rgb = Buffer.alloc(got.width * got.height * 3);
      for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) rgba.copy(rgb, j, i, i + 3);
      writePpm(rest, got.width, got.height, rgb);
      return `${got.width}x${got.height}`;
    }
    case 'shot':
    case 'page-shot': {
      let clip;
      if (name === 'shot') {
        const r = await canvasRect(browser);
        // Whole pixels: the canvas is placed on them when it is letterboxed.
        const x = Math.round(r.x), y = Math.round(r.y);
        clip = { x, y, width: Math.round(r.x + r.width) - x, height: Math.round(r.y + r.height) - y, scale: 1 };
      } else {
        clip = { x: 0, y: 0, width: size.width, height: size.height, scale: 1 };
      }
      const { data } = await browser.send('Page.captureScreenshot', { format: 'png', clip, captureBeyondViewport: false });
      const image = decodePng(Buffer.from(data, 'base64'));
      writePpm(rest, image.width, image.height, image.rgb);
      return `${image.width}x${image.height} ${clip.x} ${clip.y}`;
    }
    case 'viewport':
    case 'phone': {
      const m = /^(\d+)x(\d+)(?: ([\d.]+))?$/.exec(rest);
      if (!m) throw new Error(`usage: ${name} WIDTHxHEIGHT [RATIO]`);
      size = { width: +m[1], height: +m[2] };
      const mobile = name === 'phone';
      await browser.send('Emulation.setDeviceMetricsOverride',
        { width: size.width, height: size.height, deviceScaleFactor: +(m[3] || 1), mobile });
      await browser.send('Emulation.setTouchEmulationEnabled', { enabled: mobile, maxTouchPoints: mobile ? 5 : 1 });
      return '';
    }
    case 'tap': {
      let r;
      if (rest) {
        r = await browser.evaluate(`(() => {
          const want = ${JSON.stringify(rest)}.toLowerCase();
          const e = [...document.querySelectorAll('button')]
            .find((b) => (b.innerText || '').trim().toLowerCase() === want && b.offsetParent !== null);
          if (!e) return null;
          const r = e.getBoundingClientRect();
          return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; })()`);
        if (!r) throw new Error(`no button "${rest}" on the page`);
      } else {
        const c = await canvasRect(browser);
        r = { x: c.x + c.width / 2, y: c.y + c.height / 2 };
      }
      const point = { x: r.x, y: r.y, radiusX: 4, radiusY: 4, force: 1, id: 1 };
      await browser.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point] });
      await browser.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
      await sleep(+(process.env.WEB_KEY_DELAY_MS || 20));
      return '';
    }
    case 'softkey': {
      const keyCode = named[rest] ? named[rest][0] : rest.toUpperCase().charCodeAt(0);
      const text = named[rest] ? named[rest][1] : rest;
      const common = { key: rest, code: '', windowsVirtualKeyCode: keyCode, modifiers: 0 };
      await browser.send('Input.dispatchKeyEvent', text !== undefined
        ? { type: 'keyDown', ...common, text, unmodifiedText: text } : { type: 'rawKeyDown', ...common });
      await browser.send('Input.dispatchKeyEvent', { type: 'keyUp', ...common });
      await sleep(+(process.env.WEB_KEY_DELAY_MS || 20));
      return '';
    }
    case 'insert':
      await browser.send('Input.insertText', { text: rest.replace(/\\n/g, '\n') });
      await sleep(+(process.env.WEB_KEY_DELAY_MS || 20));
      return '';
    case 'compose': {
      const chars = [...rest];
      for (let i = 1; i <= chars.length; ++i) {
        const text = chars.slice(0, i).join('');
        await browser.send('Input.imeSetComposition', { text, selectionStart: text.length, selectionEnd: text.length });
        await sleep(+(process.env.WEB_KEY_DELAY_MS || 20));
      }
      await browser.send('Input.insertText', { text: rest });
      await sleep(+(process.env.WEB_KEY_DELAY_MS || 20));
      return '';
    }
    case 'ax': {
      await browser.send('Accessibility.enable');
      const { nodes } = await browser.send('Accessibility.getFullAXTree');
      const byId = new Map(nodes.map((n) => [n.nodeId, n]));
      const out = [];
      const walk = (node) => {
        if (!node) return;
        const role = node.role && node.role.value, text = node.name && node.name.value;
        if (!node.ignored && text && role !== 'InlineTextBox') out.push([role, text]);
        for (const child of node.childIds || []) walk(byId.get(child));
      };
      walk(nodes[0]);
      return JSON.stringify(out);
    }
    case 'focused':
      return JSON.stringify(await browser.evaluate(`(() => { const e = document.activeElement;
        if (!e || e === document.body) return '';
        return e.tagName === 'BUTTON' ? e.innerText.trim() : e.id || e.tagName; })()`));
    case 'lifecycle':
      await browser.send('Page.setWebLifecycleState', { state: rest });
      // Freezing hides the page first; unfrozen, it is shown again as a
      // tab brought to the front.
      if (rest === 'active') {
        await command(browser, 'hide');
        await command(browser, 'show');
      }
      return '';
    case 'hide':
      // Another tab in front of the page.
      if (!browser.otherTab) browser.otherTab = (await browser.send('Target.createTarget', { url: 'about:blank' }, null)).targetId;
      return '';
    case 'show':
      if (browser.otherTab) await browser.send('Target.closeTarget', { targetId: browser.otherTab }, null);
      browser.otherTab = null;
      await browser.send('Target.activateTarget', { targetId: browser.targetId }, null);
      return '';
    case 'offline':
      await browser.send('Network.enable');
      await browser.send('Network.emulateNetworkConditions',
        { offline: rest === 'on', latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
      return '';
    case 'installable': {
      const { installabilityErrors } = await browser.send('Page.getInstallabilityErrors');
      return JSON.stringify(installabilityErrors || []);
    }
    case 'eval':
      return JSON.stringify(await browser.evaluate(rest, true));
    case 'text':
      return JSON.stringify(await browser.evaluate('document.body ? document.body.innerText : ""'));
    case 'probe':
      return JSON.stringify(await browser.evaluate(`(() => { const p = window.__canvasProbe;
        return p && { firstDraw: p.firstDraw, draws: p.draws, drawnFrames: p.drawnFrames, tones: p.tones,
          wakeups: p.wakeups, now: performance.now() }; })()`));
    case 'cpu': {
      const seconds = +rest || 3;
      const hz = 100;  // USER_HZ on Linux
      const before = treeTicks(browser.child.pid), start = process.hrtime.bigint();
      await sleep(seconds * 1000);
      const after = treeTicks(browser.child.pid);
      const elapsed = Number(process.hrtime.bigint() - start) / 1e9;
      const percent = (ticks) => ((ticks / hz / elapsed) * 100).toFixed(2);
      // Then each kind of process's share, for a look at where it goes.
      const kinds = new Map();
      for (const [pid, t] of after.byPid) {
        const kind = processKind(pid);
        kinds.set(kind, (kinds.get(kind) || 0) + t - (before.byPid.get(pid) || 0));
      }
      const shares = [...kinds].filter(([, t]) => t > 0).map(([k, t]) => `${k}=${percent(t)}`);
      return [percent(after.total - before.total), after.pids.length, ...shares].join(' ');
    }
    case 'sleep':
      await sleep(+rest);
      return '';
    default:
      throw new Error(`unknown command ${name}`);
  }
}

async function main() {
  for (let i = 2; i < process.argv.length; ++i) {
    const arg = process.argv[i];
    if (arg === '--size') {
      const m = /^(\d+)x(\d+)$/.exec(process.argv[++i] || '');
      if (!m) fail('bad --size');
      size = { width: +m[1], height: +m[2] };
    } else if (arg === '--chromium') {
      chromiumPath = process.argv[++i];
    } else {
      fail(`unknown argument ${arg}`);
    }
  }
  const browser = new Browser();
  const finish = (status) => { browser.close(); process.exit(status); };
  process.on('SIGTERM', () => finish(143));
  process.on('SIGINT', () => finish(130));
  try {
    await browser.attach();
  } catch (e) {
    process.stdout.write(`error cannot start chromium: ${e.message.replace(/\n/g, ' ')}\n`);
    finish(1);
  }
  process.stdout.write('ok ready\n');
  const lines = readline.createInterface({ input: process.stdin });
  for await (const line of lines) {
    if (line.trim() === '') continue;
    if (line.trim() === 'quit') break;
    try {
      const answer = await command(browser, line.trim());
      process.stdout.write(`ok${answer !== '' ? ' ' + answer : ''}\n`);
    } catch (e) {
      process.stdout.write(`error ${String(e.message).replace(/\n/g, ' ')}\n`);
    }
  }
  finish(0);
}

// The measurements use the same browser and commands from a script.
module.exports = {
  Browser, command, treeTicks, sleep,
  setSize: (width, height) => { size = { width, height }; },
};
if (require.main === module) main();
