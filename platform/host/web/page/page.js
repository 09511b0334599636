// The page around the program: it runs corvane.wasm (one fresh instance per
// run, like a process), hands its web host a host object (the canvas, the
// page's events, the dialog), scales the display, and offers a picture of
// one's own, full screen, the touch keys and a restart.
'use strict';

(() => {
  const $ = (id) => document.getElementById(id);
  const stage = $('stage');
  const canvas = $('display');
  const context = canvas.getContext('2d', { alpha: false });
  const statusLine = $('status');
  const restartButton = $('restart');
  const touchKeys = $('touch-keys');
  const dialog = $('message-box');

  // ---- The display: the largest whole factor of device pixels that fits,
  // centred; a window smaller than the display shrinks it to fit.
  function place() {
    const ratio = window.devicePixelRatio || 1;
    const width = stage.clientWidth, height = stage.clientHeight;
    const factor = Math.floor(Math.min((width * ratio) / canvas.width, (height * ratio) / canvas.height));
    let shownWidth, shownHeight;
    if (width >= canvas.width && height >= canvas.height && factor >= 1) {
      shownWidth = (canvas.width * factor) / ratio;
      shownHeight = (canvas.height * factor) / ratio;
    } else {
      const scale = Math.min(width / canvas.width, height / canvas.height);
      shownWidth = canvas.width * scale;
      shownHeight = canvas.height * scale;
    }
    // On whole device pixels, so that each display pixel covers the same number.
    canvas.style.left = `${Math.floor(((width - shownWidth) * ratio) / 2) / ratio}px`;
    canvas.style.top = `${Math.floor(((height - shownHeight) * ratio) / 2) / ratio}px`;
    canvas.style.width = `${shownWidth}px`;
    canvas.style.height = `${shownHeight}px`;
  }
  new ResizeObserver(place).observe(stage);
  window.addEventListener('resize', place);
  place();

  $('fullscreen').addEventListener('click', (event) => {
    event.currentTarget.blur();
    if (document.fullscreenElement) document.exitFullscreen();
    else if (stage.requestFullscreen) stage.requestFullscreen().catch(() => {});
  });

  // ---- The touch keys: shown at once where the pointer is coarse (a
  // finger), behind the Keys button elsewhere.
  const coarse = window.matchMedia('(pointer: coarse)').matches;
  touchKeys.hidden = !coarse;
  $('keys-toggle').addEventListener('click', (event) => {
    event.currentTarget.blur();
    touchKeys.hidden = !touchKeys.hidden;
  });
  for (const button of touchKeys.querySelectorAll('button')) {
    button.tabIndex = -1;
    button.addEventListener('click', () => {
      button.blur();
      if (!run) return;
      const key = { code: button.dataset.code, key: button.dataset.key };
      run.push({ type: KEY_DOWN, ...key });
      run.push({ type: KEY_UP, ...key });
    });
  }

  // ---- The status line and the dialog behind MessageBoxA.
  function say(text) {
    statusLine.textContent = text;
  }

  function showMessage(caption, text) {
    $('message-caption').textContent = caption;
    $('message-text').textContent = text;
    return new Promise((resolve) => {
      dialog.addEventListener('close', () => resolve(), { once: true });
      dialog.showModal();
    });
  }

  // ---- Keys and focus, as events for the program's host.
  const KEY_DOWN = 1, KEY_UP = 2, FOCUS_GAINED = 3, FOCUS_LOST = 4;
  const keysDown = new Set();
  const commandKeys = new Set(['Escape', 'Space', 'NumpadAdd', 'NumpadSubtract']);
  const commandLetters = 'qcbdertyuiw';

  // The program's own keys do nothing else on the page (no scrolling, no
  // find-as-you-type); keys with Ctrl or the Meta key stay the browser's.
  function isCommand(event) {
    if (event.ctrlKey || event.metaKey) return false;
    const typed = event.key.length === 1 ? event.key.toLowerCase() : '';
    return commandKeys.has(event.code) || (typed !== '' && commandLetters.includes(typed));
  }

  // The keys held are kept even while the dialog is open or no program runs,
  // so that a key let go then is not held for ever.
  function onKey(event, type) {
    if (type === KEY_DOWN) keysDown.add(event.code);
    else keysDown.delete(event.code);
    if (!run || dialog.open) return;
    run.push({
      type, code: event.code, key: event.key, repeat: event.repeat,
      alt: event.altKey, shift: event.shiftKey, ctrl: event.ctrlKey,
    });
    if (isCommand(event)) event.preventDefault();
  }
  window.addEventListener('keydown', (event) => onKey(event, KEY_DOWN));
  window.addEventListener('keyup', (event) => onKey(event, KEY_UP));

  // Another tab or window in front, or the page hidden, is the program's
  // deactivation; coming back, its activation.
  let focused = true;
  function setFocused(now) {
    if (now === focused) return;
    focused = now;
    if (!now) keysDown.clear();  // their key-ups go elsewhere
    if (run) run.push({ type: now ? FOCUS_GAINED : FOCUS_LOST });
  }
  window.addEventListener('blur', () => setFocused(false));
  window.addEventListener('focus', () => setFocused(document.visibilityState === 'visible'));
  document.addEventListener('visibilitychange', () =>
    setFocused(document.visibilityState === 'visible' && document.hasFocus()));

  // ---- One run of the program: the host object its web host calls
  // (platform/host/web/web_page.cpp).
  function makeHost() {
    const host = {
      ended: false,
      queue: [],
      wake: null,
      presented: 0, // frames flipped
      shown: 0, // frames put on the canvas (an unchanged one is not)
      waits: 0, // times the program waited for an event
      waiting: false, // waiting for one now
      firstFrameAt: null, // ms since navigation
      exitCode: null,
      memory: null, // the instance's WebAssembly.Memory

      putFrame(pixels, width, height) {
        if (host.ended) return;
        if (canvas.width !== width || canvas.height !== height) {
          canvas.width = width;
          canvas.height = height;
          place();
        }
        const view = new Uint8ClampedArray(pixels.buffer, pixels.byteOffset, pixels.length);
        context.putImageData(new ImageData(view, width, height), 0, 0);
        host.shown += 1;
        if (host.firstFrameAt === null) host.firstFrameAt = performance.now();
      },
      nextFrame() {
        host.presented += 1;
        return new Promise((resolve) => requestAnimationFrame(() => host.ended || resolve()));
      },
      takeEvent() {
        return host.queue.shift() || null;
      },
      nextEvent() {
        if (host.queue.length) return Promise.resolve();
        host.waits += 1;
        host.waiting = true;
        return new Promise((resolve) => { host.wake = resolve; });
      },
      push(event) {
        if (host.ended) return;
        host.queue.push(event);
        const wake = host.wake;
        host.wake = null;
        host.waiting = false;
        if (wake) wake();
      },
      messageBox(caption, text) {
        return showMessage(caption, text);
      },
      setCursorVisible(visible) {
        canvas.style.cursor = visible ? '' : 'none';
      },
      keysDown() {
        return [...keysDown].join(' ');
      },
      // The run is over: its pending waits never end, so it draws no more.
      end() {
        host.ended = true;
        host.wake = null;
      },
    };
    return host;
  }

  // ---- Starting and restarting. The module is compiled once; every run
  // is a fresh instance with intro.bmp in its file system.
  let run = null;
  let runs = 0;
  let picture = null; // the bytes every start puts in intro.bmp, null for none
  let compiled = window.corvaneEarly.code; // { module } or { why }; null to try again

  // The code index.html began compiling; where that failed, the next start
  // downloads and compiles it again.
  function compile() {
    if (!compiled) compiled = window.corvaneEarly.compile();
    return compiled.then(({ module, why }) => {
      if (module) return module;
      compiled = null;
      throw new Error(why);
    });
  }

  function start(pictureReady, note) {
    if (run) run.end();
    const host = makeHost();
    run = host;
    runs += 1;
    restartButton.hidden = true;
    say(note || '');
    Corvane({
      corvaneHost: host,
      instantiateWasm(imports, receive) {
        compile().then((module) => WebAssembly.instantiate(module, imports)).then((instance) => {
          host.memory = Object.values(instance.exports).find((e) => e instanceof WebAssembly.Memory);
          receive(instance);
        }).catch((error) => finish(host, `Corvane could not start: ${error.message || error}`));
        return {};
      },
      preRun: [(module) => {
        module.addRunDependency('picture');
        pictureReady.then((bytes) => {
          if (bytes) module.FS.writeFile('intro.bmp', bytes);
          module.removeRunDependency('picture');
        });
      }],
      onExit(code) {
        host.exitCode = code;
        finish(host, `Corvane ended (exit code ${code})`);
      },
      onAbort(what) {
        finish(host, `Corvane stopped: ${what}`);
      },
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
    }).catch(() => {});
  }

  function finish(host, text) {
    if (host.ended) return;
    host.end();
    if (run !== host) return;
    say(text);
    restartButton.hidden = false;
  }

  // The program's exit unwinds its stack with an exception that reaches the
  // page from the browser's callback it resumed in; it is no error.
  window.addEventListener('error', (event) => {
    if (event.error && event.error.name === 'ExitStatus') event.preventDefault();
  });

  restartButton.addEventListener('click', () => start(Promise.resolve(picture)));

  // The bytes a start puts in intro.bmp, from { bytes } or { why }: kept for
  // restarts; where they could not be had, none, and why in the status line.
  function pictureFrom(reading, failure) {
    return reading.then(({ bytes, why }) => {
      picture = bytes || null;
      if (!bytes && !run.ended) say(`${failure} (${why}): started without a picture`);
      return picture;
    });
  }

  // A picture of one's own becomes intro.bmp, and the program starts again on it.
  function openPicture(file) {
    if (!file) return;
    const reading = file.arrayBuffer().then((buffer) => ({ bytes: new Uint8Array(buffer) }),
      (error) => ({ why: error.message || String(error) }));
    start(pictureFrom(reading, `Could not read ${file.name}`), `Showing ${file.name}`);
  }
  $('picture-file').addEventListener('change', (event) => {
    openPicture(event.target.files[0]);
    event.target.value = '';
  });
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dragging');
    openPicture(event.dataTransfer.files[0]);
  });

  // The first run: the picture index.html began fetching.
  const early = window.corvaneEarly;
  start(pictureFrom(early.picture, `Could not fetch ${early.source}`));

  // For tests and benchmarks: the current run's figures.
  window.corvane = {
    get presented() { return run ? run.presented : 0; },
    get shown() { return run ? run.shown : 0; },
    get waits() { return run ? run.waits : 0; },
    get waiting() { return !!run && run.waiting; },
    get runs() { return runs; },
    get firstFrameAt() { return run ? run.firstFrameAt : null; },
    get exitCode() { return run ? run.exitCode : null; },
    get ended() { return !run || run.ended; },
    get memoryBytes() { return run && run.memory ? run.memory.buffer.byteLength : 0; },
  };
})();
