// The page's side of the web front end: the canvas, the keyboard, the
// waits in which the program gives the browser its thread, the bell and
// the end of the run. The program calls these (web_front_end.cpp).
Module['lissajous'] = (function () {
  var canvas = null, context = null, status = null;
  var wakeUp = null, timer = null, framePending = false;
  var audio = null, ended = false, focusHint = 'Click the picture to type.';
  var channel = new MessageChannel();
  channel.port1.onmessage = function () { resume(); };

  // Gives the thread back to the program (never from within its code).
  function resume() {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    var wake = wakeUp;
    wakeUp = null;
    if (wake) wake();
  }

  function flags(e) {
    var state = function (name) { return e.getModifierState && e.getModifierState(name); };
    return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) | (e.metaKey ? 8 : 0) |
           (state('AltGraph') ? 16 : 0) | (e.repeat ? 32 : 0) | (state('NumLock') ? 64 : 0);
  }

  // Browsers allow sound only after a key or a click: the first one starts
  // the sound. Between bells it is suspended, which stops the browser's
  // audio work; a bell resumes it.
  var audioAllowed = false, tonesPlaying = 0;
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

  function setStatus(text) {
    status = status || document.getElementById('status');
    if (status) status.textContent = text;
  }
  function focused() { return document.activeElement === canvas; }
  function describe() {
    if (ended) return;
    setStatus(focused() ? 'Keys go to the program. Alt+Enter: full screen.' : focusHint);
  }

  function toggleFullScreen() {
    var box = document.getElementById('screen-box');
    if (document.fullscreenElement) {
      if (document.exitFullscreen) document.exitFullscreen();
    } else if (box.requestFullscreen) {
      box.requestFullscreen().catch(function () {});
    }
    canvas.focus();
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
    canvas.focus();
  }

  return {
    open: function () {
      canvas = document.getElementById('screen');
      context = canvas.getContext('2d', { alpha: false });
      status = document.getElementById('status');
      canvas.addEventListener('keydown', function (e) {
        unlockAudio();
        var used = Module.ccall('web_key_down', 'number', ['string', 'string', 'number'],
                                [e.code || '', e.key || '', flags(e)]);
        if (used) e.preventDefault();
      });
      canvas.addEventListener('keyup', function (e) {
        Module.ccall('web_key_up', null, ['string', 'number'], [e.code || '', flags(e)]);
      });
      canvas.addEventListener('blur', function () { Module._web_focus_lost(); describe(); });
      canvas.addEventListener('focus', describe);
      canvas.addEventListener('pointerdown', function () { unlockAudio(); canvas.focus(); });
      // A page shown again looks at its picture and its timing at once.
      document.addEventListener('visibilitychange', function () { if (wakeUp) channel.port2.postMessage(0); });
      document.getElementById('full-screen').addEventListener('click', toggleFullScreen);
      document.getElementById('save-picture').addEventListener('click', savePicture);
      document.getElementById('restart').addEventListener('click', function () { location.reload(); });
      canvas.focus();
      describe();
    },

    // Frames that changed the canvas, and when the first one came
    // (performance.now()): for measurements.
    framesPresented: 0,
    firstFrameMs: null,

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
    // clamping delays.
    wait: function (ms, wake) {
      wakeUp = wake;
      if (ms < 0) return;
      // Nobody sees a hidden page: the browser's slow timers pace it.
      if (document.hidden && ms < 50) ms = 50;
      if (ms > 0) timer = setTimeout(resume, ms);
      else channel.port2.postMessage(0);
    },

    // A key arrived: a waiting program looks at once.
    wake: function () {
      if (wakeUp) channel.port2.postMessage(0);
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
      focusHint = text;
      if (!ended) setStatus(text);
    },

    showEnd: function (report) {
      ended = true;
      document.body.classList.add('ended');
      setStatus('The program has ended.' + (report ? ' ' + report : ''));
    },
  };
})();
