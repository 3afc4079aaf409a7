// SPDX-License-Identifier: Zlib
// The page around the program: downloads the module and its data under a progress bar, starts
// the program on the canvas, lays its layers over the picture (loading, "click to start" and
// paused, the end of a run and why), and starts it again after it ended, without a reload.
// The program reaches the page through window.vantorelPage; the running instance's module
// object is window.Module.
'use strict';

(() => {
  const element = id => document.getElementById(id);
  const query = new URLSearchParams(location.search);

  // The page's own options in the address: max-pixel-ratio=N draws at most N device pixels
  // per CSS pixel, for machines too slow to fill a dense screen.
  function pageOptions() {
    const options = { maxPixelRatio: Infinity, problems: [] };
    const cap = query.get('max-pixel-ratio');
    if (cap !== null) {
      const value = Number(cap);
      if (cap.trim() !== '' && Number.isFinite(value) && value > 0) {
        options.maxPixelRatio = value;
      } else {
        options.problems.push(`max-pixel-ratio=${cap} is not a number above 0: ` +
                              'the screen\'s own pixel ratio is used.');
      }
    }
    return options;
  }

  const options = pageOptions();
  let firstFrameShown = false;
  let startedByUser = false;
  // The run's first line on stderr, which names what a refused command line or journal lacks.
  let firstError = null;

  function showLayer(id, shown) {
    element(id).hidden = !shown;
  }

  // --- downloads ---

  // Counts the bytes of every download for one bar; a size the server did not give makes the
  // bar show activity without an amount.
  const progress = {
    expected: new Map(),
    received: new Map(),
    expect(name, bytes) {
      this.expected.set(name, bytes);
      this.received.set(name, 0);
      this.show();
    },
    add(name, bytes) {
      this.received.set(name, this.received.get(name) + bytes);
      this.show();
    },
    show() {
      const total = [...this.expected.values()].reduce((sum, bytes) => sum + bytes, 0);
      const received = [...this.received.values()].reduce((sum, bytes) => sum + bytes, 0);
      const known = this.expected.size === 2 && ![...this.expected.values()].includes(0);
      const bar = element('progress');
      const kB = bytes => Math.round(bytes / 1000);
      if (known) {
        bar.value = Math.min(received / total, 1);
        element('status').textContent = `Loading\u2026 ${kB(received)} of ${kB(total)} kB`;
      } else {
        bar.removeAttribute('value');
        element('status').textContent = `Loading\u2026 ${kB(received)} kB`;
      }
    },
  };

  async function download(name) {
    const response = await fetch(name);
    if (!response.ok) {
      throw new Error(`${name} could not be loaded: the server answered ` +
                      `${response.status} ${response.statusText}`.trim());
    }
    progress.expect(name, Number(response.headers.get('Content-Length')) || 0);
    const reader = response.body.getReader();
    const chunks = [];
    let length = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      chunks.push(value);
      length += value.length;
      progress.add(name, value.length);
    }
    const bytes = new Uint8Array(length);
    let at = 0;
    for (const chunk of chunks) {
      bytes.set(chunk, at);
      at += chunk.length;
    }
    return bytes;
  }

  // The compiled module and the data package, kept for every later run.
  async function downloadProgram() {
    const [wasm, data] = await Promise.all([download('vantorel.wasm'), download('vantorel.data')]);
    element('status').textContent = 'Starting\u2026';
    return { module: await WebAssembly.compile(wasm), data };
  }

  // --- a run of the program ---

  // A later run starts on a canvas of its own: a canvas keeps the WebGL context it first gave.
  let runs = 0;
  function runCanvas() {
    const used = element('canvas');
    if (runs++ === 0) return used;
    const canvas = used.cloneNode(false);
    canvas.style.visibility = '';
    used.replaceWith(canvas);
    return canvas;
  }

  function startProgram(program) {
    firstFrameShown = false;
    startedByUser = false;
    firstError = null;
    delete document.body.dataset.exitStatus;
    delete document.body.dataset.refused;
    showLayer('refusal', false);
    element('output').textContent = '';
    showLayer('output', false);
    showLayer('ended', false);
    showLayer('problem', false);
    showLayer('paused', false);
    showLayer('loading', true);
    element('status').textContent = 'Starting\u2026';
    const module = {
      canvas: runCanvas(),
      // The program's printed lines (a replay's camera, a benchmark's figures) show on the
      // page as on the console.
      print: text => {
        console.log(text);
        element('output').textContent += text + '\n';
        showLayer('output', true);
      },
      printErr: text => {
        console.error(text);
        firstError ??= text;
      },
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(program.module, imports)
          .then(instance => receive(instance, program.module), runFailed);
        return {};
      },
      // The package's bytes are the run's own: the file system may keep them.
      getPreloadedPackage: () => program.data.slice().buffer,
      onExit: runEnded,
      onAbort: runFailed,
    };
    window.Module = module;
    // An abort rejects the run's promise too; onAbort has told the page already.
    createVantorel(module).catch(() => {});
  }

  // The status of a command line or a journal refused.
  const REFUSED = 2;

  function runEnded(status) {
    if (status === REFUSED && firstError) {
      window.vantorelPage.showRefusal(firstError.replace(/^vantorel: /i, ''));
      document.body.dataset.exitStatus = String(status);
      return;
    }
    window.vantorelPage.showPointerHint(false);
    showLayer('paused', false);
    showLayer('loading', false);
    element('ended-text').textContent = status === 0
      ? 'The demo has ended.'
      : `The demo could not run (status ${status}).`;
    showLayer('ended', true);
    element('restart').hidden = false;
    document.body.dataset.exitStatus = String(status);
  }

  function runFailed(reason) {
    console.error(reason);
    window.vantorelPage.showPointerHint(false);
    showLayer('paused', false);
    showLayer('loading', false);
    element('ended-text').textContent = `The demo stopped with an error: ${reason}`;
    showLayer('ended', true);
    element('restart').hidden = false;
    document.body.dataset.exitStatus = 'error';
  }

  // --- what the program asks of the page ---
  window.vantorelPage = {
    // The query's keys the page reads itself; the others are the program's options.
    ownQueryKeys: ['max-pixel-ratio'],
    pixelRatio: () => Math.min(devicePixelRatio, options.maxPixelRatio),
    showPointerHint(shown) { showLayer('hint', shown); },
    showPaused(paused) {
      if (!paused && firstFrameShown) startedByUser = true;
      element('paused-text').textContent = startedByUser
        ? 'Paused: click the picture to go on.'
        : 'Click to start';
      showLayer('paused', paused);
      // What waits for the user replaces the loading layer.
      if (paused) showLayer('loading', false);
    },
    firstFrameShown() {
      firstFrameShown = true;
      showLayer('loading', false);
    },
    // The address asks for what the program cannot do, so it does not run: starting it again
    // would refuse the same.
    showRefusal(text) {
      element('refusal').textContent = 'The address asks for what the demo cannot do: ' + text;
      showLayer('refusal', true);
      element('ended-text').textContent = '';
      element('restart').hidden = true;
      showLayer('loading', false);
      showLayer('ended', true);
      document.body.dataset.refused = text;
    },
    reportNoWebGl2() {
      element('problem').textContent =
        'This browser gives the page no WebGL 2, which the demo draws with. Try turning on ' +
        'hardware (graphics) acceleration in the browser\'s settings, updating the browser or ' +
        'the graphics driver, or another browser.';
      showLayer('problem', true);
      element('ended-text').textContent = '';
      element('restart').hidden = true;
      showLayer('loading', false);
      showLayer('ended', true);
    },
    showDialog(caption, text) {
      const dialog = element('message');
      element('message-caption').textContent = caption;
      element('message-text').textContent = text;
      return new Promise(resolve => {
        dialog.addEventListener('close', resolve, { once: true });
        dialog.showModal();
      });
    },
  };

  for (const problem of options.problems) {
    console.warn(problem);
    const note = document.createElement('p');
    note.className = 'notice';
    note.textContent = problem;
    element('notices').append(note);
  }

  downloadProgram().then(program => {
    element('restart').addEventListener('click', () => startProgram(program));
    startProgram(program);
  }, error => {
    showLayer('loading', false);
    element('ended-text').textContent = error.message;
    element('restart').hidden = true;
    showLayer('ended', true);
  });
})();
