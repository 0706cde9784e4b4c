// The page's side of the web front end: the canvas, the keys (a physical
// keyboard, a soft one through a hidden text field, the on-screen keys),
// the text copy of the screen for screen readers, the waits in which the
// program gives the browser its thread, the bell and the end of the run.
// The program calls these (web_front_end.cpp).
Module['lissajous'] = (function () {
  var canvas = null, context = null, status = null, entry = null;
  var wakeUp = null, timer = null, framePending = false;
  var audio = null, ended = false, opened = false, composing = false;
  var channel = new MessageChannel();
  channel.port1.onmessage = function () { resume(); };
  // A hidden (or frozen) page holds the program in its wait, from when on:
  // its clocks stand still meanwhile (page_clock.cpp).
  var frozen = false, heldSince = null;

  function pageHidden() { return document.hidden || frozen; }

  // Gives the thread back to the program (never from within its code).
  function resume() {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    if (pageHidden()) {
      hold();
      return;
    }
    var wake = wakeUp;
    wakeUp = null;
    if (wake) {
      ++api.resumes;
      wake();
    }
  }
  function hold() {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    if (heldSince === null) heldSince = performance.now();
  }
  function release() {
    if (pageHidden()) return;
    if (heldSince !== null) {
      Module._web_clocks_held(performance.now() - heldSince);
      heldSince = null;
    }
    if (wakeUp) channel.port2.postMessage(0);
  }

  function flags(e) {
    var state = function (name) { return e.getModifierState && e.getModifierState(name); };
    return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) | (e.metaKey ? 8 : 0) |
           (state('AltGraph') ? 16 : 0) | (e.repeat ? 32 : 0) | (state('NumLock') ? 64 : 0);
  }

  // Browsers allow sound only after a key or a tap. The audio context is
  // made after the frame that shows the first key (making it takes tens of
  // milliseconds). Between bells it is suspended, which stops the browser's
  // audio work; a bell resumes it.
  var audioAllowed = false, audioAsked = false, tonesPlaying = 0;
  function unlockAudio() {
    if (audioAllowed) return;
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!audio && Context) {
      try { audio = new Context(); } catch (e) { audio = null; }
    }
    if (!audio) return;
    if (audio.state === 'running') audioAllowed = true;
    audio.resume().then(function () {
      audioAllowed = true;
      if (tonesPlaying === 0) audio.suspend();
    }, function () {});
  }
  function unlockAudioSoon() {
    if (audioAllowed || audioAsked) return;
    audioAsked = true;
    requestAnimationFrame(function () { setTimeout(function () { audioAsked = false; unlockAudio(); }, 0); });
  }

  // The old bell: a short 800 Hz square wave, softened at both ends.
  function playTone() {
    var start = audio.currentTime, length = 0.15, fade = 0.004;
    var tone = audio.createOscillator(), gain = audio.createGain();
    tone.type = 'square';
    tone.frequency.value = 800;
    gain.gain.setValueAtTime(0, start);
    gain.gain.linearRampToValueAtTime(0.18, start + fade);
    gain.gain.setValueAtTime(0.18, start + length - fade);
    gain.gain.linearRampToValueAtTime(0, start + length);
    tone.connect(gain).connect(audio.destination);
    tone.onended = function () {
      tone.disconnect();
      gain.disconnect();
      if (--tonesPlaying === 0) audio.suspend();
    };
    tone.start(start);
    tone.stop(start + length);
  }

  function byId(id) { return document.getElementById(id); }
  function setStatus(text) {
    status = status || byId('status');
    if (status) status.textContent = text;
  }
  var wayOut = 'Alt+Down leaves the screen';
  var hint = 'Click or tap the screen to type.';
  function focused() { return document.activeElement === entry; }
  function describe() {
    if (ended || !opened) return;
    setStatus(focused() ? 'Keys go to the program. ' + wayOut + '; Alt+Enter: full screen.' : hint);
    document.body.classList.toggle('typing', focused());
  }
  function focusScreen() {
    if (entry) entry.focus({ preventScroll: true });
  }

  function toggleFullScreen() {
    var box = byId('app');
    if (document.fullscreenElement) {
      if (document.exitFullscreen) document.exitFullscreen();
    } else if (box.requestFullscreen) {
      box.requestFullscreen().catch(function () {});
    }
    focusScreen();
  }

  // --- keys ---

  function keyDown(code, key, flagBits) {
    return Module.ccall('web_key_down', 'number', ['string', 'string', 'number'], [code, key, flagBits]);
  }
  function keyUp(code, key, flagBits) {
    Module.ccall('web_key_up', null, ['string', 'string', 'number'], [code, key, flagBits]);
  }
  function typeText(text) {
    if (text) Module.ccall('web_text', null, ['string'], [text]);
    unlockAudioSoon();
  }
  // The field stays empty: what arrives in it is passed on at once.
  function clearField() {
    if (!composing && entry.value !== '') entry.value = '';
  }

  // The way out of the screen, which the program never reads: the focus
  // goes to the next control (Alt+Down) or the one before (Alt+Up).
  function leaveScreen(forward) {
    var controls = [].slice.call(document.querySelectorAll('#app button, #app a[href]')).filter(function (b) {
      return b.offsetParent !== null && !b.disabled;
    });
    if (!controls.length) return;
    (forward ? controls[0] : controls[controls.length - 1]).focus();
  }

  function listenToKeys() {
    entry.addEventListener('keydown', function (e) {
      // An input method's key: its text comes with the composition's end.
      if (e.isComposing || composing || e.keyCode === 229) return;
      if (e.altKey && !e.ctrlKey && !e.metaKey && (e.key === 'ArrowDown' || e.key === 'ArrowUp')) {
        e.preventDefault();
        leaveScreen(e.key === 'ArrowDown');
        return;
      }
      if (keyDown(e.code || '', e.key || '', flags(e))) e.preventDefault();
      unlockAudioSoon();
    });
    entry.addEventListener('keyup', function (e) { keyUp(e.code || '', e.key || '', flags(e)); });
    // Text from a soft keyboard or a paste, as the field would take it.
    entry.addEventListener('beforeinput', function (e) {
      if (composing || e.isComposing) return;
      var handled = true;
      switch (e.inputType) {
        case 'insertText':
        case 'insertReplacementText':
        case 'insertFromPaste':
        case 'insertFromDrop':
          typeText(e.data !== null && e.data !== undefined ? e.data
                   : e.dataTransfer ? e.dataTransfer.getData('text/plain') : '');
          break;
        case 'insertLineBreak':
        case 'insertParagraph': typeText('\n'); break;
        case 'deleteContentBackward':
          keyDown('Backspace', 'Backspace', 0);
          keyUp('Backspace', 'Backspace', 0);
          break;
        case 'deleteContentForward':
          keyDown('Delete', 'Delete', 0);
          keyUp('Delete', 'Delete', 0);
          break;
        default: handled = false;
      }
      if (handled && e.cancelable) e.preventDefault();
    });
    entry.addEventListener('input', clearField);
    // An input method's text counts once, when it is committed.
    entry.addEventListener('compositionstart', function () { composing = true; });
    entry.addEventListener('compositionend', function (e) {
      composing = false;
      typeText(e.data);
      entry.value = '';
    });
    entry.addEventListener('blur', function () { Module._web_focus_lost(); describe(); });
    entry.addEventListener('focus', describe);
    // A tap or a click on the screen brings the keyboard (a soft one too).
    byId('screen-box').addEventListener('pointerdown', function (e) {
      if (e.target.closest && e.target.closest('button')) return;
      e.preventDefault();
      focusScreen();
      unlockAudioSoon();
    });

    // The on-screen keys: for what a phone's keyboard lacks. They keep the
    // focus where it is, so that a soft keyboard stays up.
    [].forEach.call(document.querySelectorAll('#keys button[data-code]'), function (button) {
      button.addEventListener('pointerdown', function (e) { if (focused()) e.preventDefault(); });
      button.addEventListener('click', function () {
        var code = button.getAttribute('data-code'), key = button.getAttribute('data-key') || code;
        var bits = button.hasAttribute('data-ctrl') ? 2 : 0;
        keyDown(code, key, bits);
        keyUp(code, key, bits);
        unlockAudioSoon();
      });
    });
  }

  // The picture as the canvas holds it, at the model's own size, named as
  // the window's Ctrl+S names it.
  function pictureName(now) {
    function two(n) { return (n < 10 ? '0' : '') + n; }
    return 'lissajous-' + now.getFullYear() + two(now.getMonth() + 1) + two(now.getDate()) + '-' +
           two(now.getHours()) + two(now.getMinutes()) + two(now.getSeconds()) + '.png';
  }
  function savePicture() {
    var name = pictureName(new Date());
    canvas.toBlob(function (blob) {
      if (!blob) return;
      var link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = name;
      link.click();
      setTimeout(function () { URL.revokeObjectURL(link.href); }, 60000);
    }, 'image/png');
  }

  // --- the page's size ---

  // The picture at the old display's 4:3, as large as fits; in portrait at
  // the top, the keys right under it. The visual viewport is followed, so
  // that a soft keyboard never covers the screen.
  function layout() {
    var app = byId('app'), box = byId('screen-box');
    var view = window.visualViewport;
    var height = view ? view.height : window.innerHeight;
    app.style.height = Math.floor(height) + 'px';
    app.style.top = (view ? Math.max(0, view.offsetTop) : 0) + 'px';
    var portrait = app.clientHeight > app.clientWidth;
    document.body.classList.toggle('portrait', portrait);
    var width = app.clientWidth;
    var room = portrait ? app.clientHeight - byId('controls').offsetHeight : box.clientHeight;
    // In device pixels: a whole multiple of the pictures' widths where one
    // fits nearly as large; the text screen is drawn at this size.
    var ratio = window.devicePixelRatio || 1;
    var w = Math.min(Math.floor(width * ratio), Math.floor(room * ratio * 4 / 3));
    for (var unit = 640; unit >= 320; unit /= 2) {
      var whole = Math.floor(w / unit) * unit;
      if (whole > 0 && whole >= 0.9 * w) {
        w = whole;
        break;
      }
    }
    var h = Math.round(w * 3 / 4);
    if (w < 1 || h < 1) return;
    canvas.style.width = w / ratio + 'px';
    canvas.style.height = h / ratio + 'px';
    Module._web_set_text_output_size(w, h);
    h /= ratio;
    box.style.flex = portrait ? '0 0 ' + h + 'px' : '';
  }

  // A page zoomed or moved to another screen has other device pixels.
  function watchPixelRatio() {
    if (!window.matchMedia) return;
    var query = matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
    var changed = function () {
      query.removeEventListener('change', changed);
      layout();
      watchPixelRatio();
    };
    query.addEventListener('change', changed);
  }

  // --- the text copy and what a screen reader says ---

  var rowsShown = [], spokenRows = [], textModeShown = true, statusSpokenMs = 0, statusTimer = null;
  var spoken = null, rowsView = null;
  function say(text) {
    text = text.replace(/\s+/g, ' ').trim();
    if (!text) return;
    var line = document.createElement('p');
    line.textContent = text;
    spoken.appendChild(line);
    while (spoken.childNodes.length > 60) spoken.removeChild(spoken.firstChild);
  }
  // Rows that moved up with the text window are no news.
  function movedUp(text, row, before) {
    for (var k = 1; k <= 6 && row + k < before.length; ++k)
      if (before[row + k] === text) return true;
    return false;
  }
  // Says each new row once: a question when it comes, the entry when the
  // cursor leaves its row (it was accepted), and the messages in between.
  function speakTextRows(rows, cursorRow) {
    var before = spokenRows.slice();
    for (var r = 0; r < rows.length; ++r) {
      var now = rows[r], was = before[r] || '';
      if (now === was) continue;
      spokenRows[r] = now;
      if (now.trim() === '') continue;
      if (was.trim() !== '' && now.indexOf(was) === 0) {
        // Being typed on the entry row: said once it is accepted.
        if (r === cursorRow) spokenRows[r] = was;
        else say(now.slice(was.length));
        continue;
      }
      if (!movedUp(now, r, before)) say(now);
    }
  }
  function speakStatus(rows) {
    var text = rows.slice(21, 24).join(' ');
    if (text === api.statusSpoken) return;
    var wait = statusSpokenMs + 1000 - performance.now();
    if (wait > 0) {
      if (statusTimer === null) statusTimer = setTimeout(function () { statusTimer = null; speakStatus(rowsShown); }, wait);
      return;
    }
    statusSpokenMs = performance.now();
    api.statusSpoken = text;
    say(text);
  }
  function nameCanvas(rows, textMode) {
    var name;
    if (textMode) {
      var title = rows.filter(function (r) { return r.trim() !== ''; })[0] || '';
      name = 'The text screen' + (title ? ': ' + title.trim() : '');
    } else {
      name = 'The Lissajous figure. ' + rows.slice(21, 24).map(function (r) { return r.trim(); })
        .filter(Boolean).join('; ');
    }
    canvas.setAttribute('aria-label', name);
  }

  var api = {
    // For tests and measurements: the program's wake-ups, and the frames
    // that changed the canvas, and when the first one came (performance.now()).
    resumes: 0,
    framesPresented: 0,
    firstFrameMs: null,
    statusSpoken: '',

    open: function () {
      opened = true;
      canvas = byId('screen');
      context = canvas.getContext('2d', { alpha: false });
      status = byId('status');
      entry = byId('entry');
      spoken = byId('spoken');
      rowsView = byId('rows');
      document.body.classList.add('running');
      listenToKeys();
      if (window.matchMedia && matchMedia('(pointer: coarse)').matches)
        hint = 'Tap the screen for the keyboard.';
      document.addEventListener('visibilitychange', function () { if (pageHidden()) hold(); else release(); });
      document.addEventListener('freeze', function () { frozen = true; hold(); });
      document.addEventListener('resume', function () { frozen = false; release(); });
      byId('full-screen').addEventListener('click', toggleFullScreen);
      // Beside the keys, so that a phone has it too; like them it leaves the
      // focus (and a soft keyboard) where it is.
      var save = byId('save-picture');
      save.addEventListener('pointerdown', function (e) { if (focused()) e.preventDefault(); });
      save.addEventListener('click', savePicture);
      window.addEventListener('resize', layout);
      watchPixelRatio();
      document.addEventListener('fullscreenchange', layout);
      if (window.visualViewport) {
        visualViewport.addEventListener('resize', layout);
        visualViewport.addEventListener('scroll', layout);
      }
      layout();
      focusScreen();
      describe();
    },

    putImage: function (heap, pointer, width, height, first, count) {
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
      }
      var rows = new Uint8ClampedArray(heap.buffer, pointer + first * width * 4, count * width * 4);
      context.putImageData(new ImageData(rows, width, count), 0, first);
      if (this.firstFrameMs === null) this.firstFrameMs = performance.now();
      this.framesPresented++;
    },

    showText: function (text, cursorRow, textMode) {
      var rows = text.split('\n');
      rows.length = 25;
      for (var r = 0; r < rows.length; ++r) rows[r] = rows[r] || '';
      if (textMode !== textModeShown) {
        spokenRows = [];
        textModeShown = textMode;
        document.body.classList.toggle('drawing', !textMode);
        if (!textMode) say('The figure is drawn. Hot keys: U, F, M, S for the speed; E ends.');
      }
      rowsShown = rows;
      rowsView.textContent = (textMode ? rows : rows.slice(21, 24)).join('\n').replace(/\s+$/, '');
      if (textMode) speakTextRows(rows, cursorRow);
      else speakStatus(rows);
      nameCanvas(rows, textMode);
    },

    requestFrame: function () {
      if (framePending) return;
      framePending = true;
      requestAnimationFrame(function () {
        framePending = false;
        Module._web_frame();
      });
    },

    // The program's wait: `ms` at most; negative, until a key or another
    // event wakes it. 0 lets the browser do what is waiting (events, a
    // frame that is due) and comes back at once: a message, which no timer
    // clamping delays. A hidden page holds it until it is shown again.
    wait: function (ms, wake) {
      wakeUp = wake;
      if (pageHidden()) {
        hold();
        return;
      }
      if (ms < 0) return;
      if (ms > 0) timer = setTimeout(resume, ms);
      else channel.port2.postMessage(0);
    },

    // A key arrived: a waiting program looks at once.
    wake: function () {
      if (wakeUp && !pageHidden()) channel.port2.postMessage(0);
    },

    bell: function () {
      if (!audio || !audioAllowed) return;
      // After a suspend still under way, too: the resume comes after it.
      ++tonesPlaying;
      audio.resume().then(playTone, function () { --tonesPlaying; });
    },

    toggleFullScreen: toggleFullScreen,

    // Standard error: the page's bar shows the latest line.
    message: function (text) {
      hint = text;
      if (!ended) setStatus(text);
    },

    showEnd: function (report) {
      ended = true;
      document.body.classList.add('ended');
      document.body.classList.remove('running');
      var text = 'The program has ended.' + (report ? ' ' + report : '');
      setStatus(text);
      say(text);
      byId('restart').focus();
    },
  };
  return api;
})();
