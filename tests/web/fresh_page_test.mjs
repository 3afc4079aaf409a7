// SPDX-License-Identifier: Zlib
// The page as each visit finds it: every test loads the page anew, with the address, the
// stored settings or the browser's devices it is about. The tour's replay is compared with the
// native program's replay of the same journal, which needs a display for the native window.
//
//   node tests/web/fresh_page_test.mjs BUILD_WEB_FOLDER NATIVE_PROGRAM
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import process from 'node:process';
import { DEADLINE_MS, servePage, launchBrowser, canvasPicture, waitForPicture, yellowBounds,
         floorTop, litFloorWithStatistics } from './page_tools.mjs';

const PAGE_FOLDER = path.resolve(process.argv[2] ?? 'build/web');
const NATIVE_PROGRAM = path.resolve(process.argv[3] ?? 'build/default/src/app/vantorel');
const ASSETS = path.resolve(new URL('../../assets', import.meta.url).pathname);

// One load of the page: what it printed (the page's own lines and the console's), and waits
// on what it shows.
class Visit {
  constructor(page) {
    this.page = page;
    this.console = [];
    page.on('console', message => this.console.push(message.text()));
    page.on('pageerror', error => this.console.push(error.message));
  }

  output() {
    return this.page.evaluate(() => document.getElementById('output').textContent);
  }

  // Waits until the page says the program ended, and gives its exit status.
  async exitStatus(deadline = DEADLINE_MS) {
    await this.untilWithin(deadline, 'the program to end',
                           () => document.body.dataset.exitStatus !== undefined);
    return this.page.evaluate(() => Number(document.body.dataset.exitStatus));
  }

  until(what, condition, ...values) {
    return this.untilWithin(DEADLINE_MS, what, condition, ...values);
  }

  async untilWithin(deadline, what, condition, ...values) {
    await this.page.waitForFunction(condition, { timeout: deadline, polling: 50 }, ...values)
      .catch(error => {
        throw new Error(`waited for ${what}: ${error.message}\nconsole:\n` +
                        this.console.join('\n'));
      });
  }

  // Waits, without touching the page, until a console line matches pattern.
  async untilConsole(what, pattern) {
    const end = Date.now() + DEADLINE_MS;
    while (!this.console.some(line => pattern.test(line))) {
      if (Date.now() > end) throw new Error(`waited for ${what}:\n${this.console.join('\n')}`);
      await new Promise(resolve => setTimeout(resolve, 50));
    }
  }

  presentedFrames() {
    return this.page.evaluate(() => window.Module?.presentedFrames | 0);
  }
}

const tests = [];
const test = (name, body) => tests.push({ name, body });

// The camera lines a replay prints when it ends.
const cameraLines = text => text.split('\n').filter(line => line.startsWith('camera ')).join('\n');

function nativeReplay(journal) {
  const config = fs.mkdtempSync(path.join(os.tmpdir(), 'vantorel-config-'));
  return new Promise((resolve, reject) => {
    execFile(NATIVE_PROGRAM, ['--replay', journal, '--data-dir', ASSETS],
             { env: { ...process.env, XDG_CONFIG_HOME: config }, timeout: DEADLINE_MS },
             (error, stdout, stderr) => {
               fs.rmSync(config, { recursive: true, force: true });
               if (error) reject(new Error(`the native replay failed: ${error.message}${stderr}`));
               else resolve(stdout);
             });
  });
}

test('?frames=60&warmup=5 prints the benchmark\'s figures on the page and the console',
     async (open) => {
  const visit = await open('?frames=60&warmup=5');
  const status = await visit.exitStatus();
  const figures = /^fps=[\d.]+ mean_ms=[\d.]+ p99_ms=[\d.]+ startup_ms=\d+$/m;
  const output = await visit.output();
  if (status !== 0) throw new Error(`status ${status}; console:\n${visit.console.join('\n')}`);
  if (!figures.test(output)) throw new Error(`the page shows no figures: ${output}`);
  if (!visit.console.some(line => figures.test(line))) {
    throw new Error(`the console shows no figures:\n${visit.console.join('\n')}`);
  }
});

// Each address is refused before a frame is drawn, and the page names what is wrong.
test('an option the program cannot take is named on the page', async (open) => {
  const cases = [
    { query: '?frames=abc', names: /'--frames' needs a whole number/ },
    { query: '?frames=60&warmup=-1', names: /'--warmup' needs a whole number/ },
    { query: '?warmup=5', names: /'--warmup' needs '--frames N'/ },
    { query: '?frames', names: /'--frames' needs a value/ },
    { query: '?invert-mouse=yes', names: /'--invert-mouse' takes no value/ },
    { query: '?colour=red', names: /unknown option '--colour'/ },
    { query: '?record=run.vtj', names: /'record' is for the desktop only/ },
    { query: '?replay=no-such-journal.vtj', names: /cannot fetch the journal .*404/ },
  ];
  for (const { query, names } of cases) {
    const visit = await open(query);
    await visit.until(`the refusal of ${query}`, () => document.body.dataset.refused);
    const shown = await visit.page.evaluate(() => document.getElementById('refusal').textContent);
    if (!names.test(shown)) throw new Error(`${query}: the page says '${shown}'`);
    if (await visit.presentedFrames() !== 0) throw new Error(`${query}: frames were drawn`);
  }
});

test('the tour recorded on the desktop ends in the page on the desktop\'s camera',
     async (open) => {
  const journal = path.join(PAGE_FOLDER, 'tour.vtj');
  const desktop = cameraLines(await nativeReplay(journal));
  if (desktop === '') throw new Error('the native replay printed no camera');
  // The tour's frames come one an animation frame at most, so its 15 s at 60 a second take
  // longer where the software renderer is slow; a small canvas keeps its frames cheap.
  const TOUR_DEADLINE_MS = 10 * DEADLINE_MS;
  const visit = await open('?replay=tour.vtj',
                           page => page.setViewport({ width: 320, height: 240 }));
  const status = await visit.exitStatus(TOUR_DEADLINE_MS);
  const page = cameraLines(await visit.output());
  const consoleCamera = cameraLines(visit.console.join('\n'));
  if (status !== 0) throw new Error(`status ${status}; console:\n${visit.console.join('\n')}`);
  if (page !== desktop || consoleCamera !== desktop) {
    throw new Error(`desktop:\n${desktop}\npage:\n${page}\nconsole:\n${consoleCamera}`);
  }
});

// Reports each change of the canvas's width on the console, where a test can wait for it
// without evaluating anything in the page.
const reportCanvasWidth = page => page.evaluateOnNewDocument(() =>
  document.addEventListener('DOMContentLoaded', () => {
    const canvas = document.getElementById('canvas');
    new MutationObserver(() => console.log(`canvas width ${canvas.width}`))
      .observe(canvas, { attributes: true, attributeFilter: ['width'] });
  }));

// The browser grants full screen only inside a click or a key press: the program waits,
// inactive, for the first one. Each evaluation in the page counts as a gesture too, so
// until the program has asked the test only listens to the console, where the page reports
// the canvas's width.
test('?fullscreen goes full screen on the first click', async (open) => {
  const visit = await open('?fullscreen', reportCanvasWidth);
  await visit.untilConsole('the canvas to take the screen\'s width', /^canvas width 1280$/);
  if (await visit.page.evaluate(() => !!document.fullscreenElement)) {
    throw new Error('the page went full screen before a click');
  }
  await visit.page.click('#canvas');
  await visit.until('full screen after the click', () =>
    !!document.fullscreenElement && Module.canvas.width === screen.width);
});

// The settings the page keeps: the settings file's text, under the file's name.
const SETTINGS_KEY = 'vantorel/settings.ini';
const storeSettings = text => page => page.evaluateOnNewDocument(
  (key, value) => localStorage.setItem(key, value), SETTINGS_KEY, text);

// A change is written into the kept text as into the file, whose other lines stay, also
// when ?defaults did not read them.
test('a changed setting is kept in the page\'s storage as the settings file\'s text',
     async (open) => {
  const visit = await open('?defaults', storeSettings('# mine\nrotation_speed = 0.5\n'));
  await visit.until('frames', () => (window.Module?.presentedFrames | 0) >= 3);
  await visit.page.keyboard.press('KeyM');
  await visit.until('the smoothing turned off in the storage',
                    key => /^mouse_smoothing = false$/m.test(localStorage.getItem(key) ?? ''),
                    SETTINGS_KEY);
  const kept = await visit.page.evaluate(key => localStorage.getItem(key), SETTINGS_KEY);
  if (!/^# mine\nrotation_speed = 0\.5$/m.test(kept)) throw new Error(`kept:\n${kept}`);
});

// A full-screen start waits for the first click, so the click shows whether the stored
// setting was read; the line the settings file cannot have is warned about as the file's would
// be. ?defaults reads neither.
test('the stored settings are read and checked as the file\'s; ?defaults ignores them',
     async (open) => {
  const stored = storeSettings('full_screen = true\nmouse_smoothing = yes\n');
  const warning = /settings\.ini:2: warning: mouse_smoothing takes true or false, not 'yes'/;
  const kept = await open('', stored, reportCanvasWidth);
  await kept.untilConsole('the warning for line 2', warning);
  await kept.untilConsole('the canvas to take the screen\'s width', /^canvas width 1280$/);
  await kept.page.click('#canvas');
  await kept.until('full screen after the click', () => !!document.fullscreenElement);
  await kept.page.close();

  const defaults = await open('?defaults', stored);
  await defaults.until('frames', () => (window.Module?.presentedFrames | 0) >= 3);
  await defaults.page.click('#canvas');
  await defaults.until('the pointer locked by the click', () => !!document.pointerLockElement);
  if (await defaults.page.evaluate(() => !!document.fullscreenElement)) {
    throw new Error('?defaults started in full screen');
  }
  if (defaults.console.some(line => warning.test(line))) {
    throw new Error('?defaults read the stored settings');
  }
});

// Where the floor meets the sky, in columns right of the overlay's text: walking forward
// brings the far edges nearer, lower in the picture.
const horizon = image => [5, 6, 7].map(eighth => floorTop(image, Math.floor(image.width * eighth / 8)));
const nearer = before => image => {
  const now = horizon(image);
  return now.some((row, i) => row === null || row > before[i] + 8) ? '' :
    `floor edges at rows ${now}, were at ${before}`;
};
// How much of the floor's lowest eighth a turn of the camera changed; a camera at rest draws
// it the same every frame.
const changedShare = (before, image) => {
  let changed = 0, count = 0;
  for (let y = Math.floor(image.height * 7 / 8); y < image.height; ++y) {
    for (let x = 0; x < image.width; ++x, ++count) {
      const [a, b] = [before.at(x, y), image.at(x, y)];
      changed += Math.max(Math.abs(a.r - b.r), Math.abs(a.g - b.g), Math.abs(a.b - b.b)) > 40;
    }
  }
  return changed / count;
};
const startedPicture = async visit => {
  await visit.until('frames', () => (window.Module?.presentedFrames | 0) >= 3);
  return canvasPicture(visit.page);
};

// A stand-in for the browser's controllers: window.pads, each shaped as the Gamepad API's.
const stubGamepads = page => page.evaluateOnNewDocument(() => {
  const button = () => ({ pressed: false, touched: false, value: 0 });
  window.pads = [{ id: 'stub pad', index: 0, connected: true, mapping: 'standard',
                   timestamp: 0, axes: [0, 0, 0, 0], buttons: Array.from({ length: 17 }, button) }];
  navigator.getGamepads = () => window.pads;
});

test('a controller\'s left stick moves the camera and its buttons give the key commands',
     async (open) => {
  const visit = await open('?defaults', stubGamepads);
  const before = await startedPicture(visit);
  const statistics = yellowBounds(before);
  // Y: the help, whose text is larger than the statistics.
  await visit.page.evaluate(() => { window.pads[0].buttons[3].pressed = true; });
  await waitForPicture(visit.page, 'the help', image => {
    const text = yellowBounds(image);
    return text && text.height > statistics.height * 4 / 3 ? '' : `yellow text ${JSON.stringify(text)}`;
  });
  // Pushed away from the user, the stick's y is -1 in the browser's sense.
  await visit.page.evaluate(() => { window.pads[0].axes[1] = -1; });
  await waitForPicture(visit.page, 'the floor coming nearer', nearer(horizon(before)));
});

// The first finger's drag turns the camera; a second finger held moves it forward.
test('a finger dragged on the canvas turns the camera, a second one held moves it',
     async (open) => {
  const visit = await open('?defaults');
  const before = await startedPicture(visit);
  const box = await (await visit.page.$('#canvas')).boundingBox();
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  const look = await visit.page.touchscreen.touchStart(x, y);
  for (let step = 1; step <= 10; ++step) {
    await look.move(x + step * 20, y);
    await visit.until('a frame', n => (Module.presentedFrames | 0) > n,
                      await visit.presentedFrames());
  }
  const turned = await waitForPicture(visit.page, 'the view turned', image => {
    const share = changedShare(before, image);
    return share > 0.1 ? '' : `${(share * 100).toFixed(0)} % of the floor's foot changed`;
  });
  const forward = await visit.page.touchscreen.touchStart(x - 100, y);
  await waitForPicture(visit.page, 'the floor coming nearer', nearer(horizon(turned)));
  await forward.end();
  await look.end();
});

// --- the page's layers over the picture, its pixels and its errors ---

const firstFrame = visit =>
  visit.until('the first frame', () => (window.Module?.presentedFrames | 0) >= 1);

// The text of a layer of the page, or null while it is hidden.
const layerText = (visit, id) =>
  visit.page.$eval(id, layer => (layer.hidden ? null : layer.textContent.trim()));

// Waits for count more animation frames of the page.
const animationFrames = (visit, count) => visit.page.evaluate(n => new Promise(resolve => {
  const next = left => (left === 0 ? resolve() : requestAnimationFrame(() => next(left - 1)));
  next(n);
}), count);

test('a page that opens without the focus shows its first frame under "Click to start"',
     async (open) => {
  const visit = await open('', page => page.evaluateOnNewDocument(() => {
    document.hasFocus = () => false;
  }));
  await firstFrame(visit);
  await waitForPicture(visit.page, 'the first frame', litFloorWithStatistics);
  const layer = await layerText(visit, '#paused');
  if (layer !== 'Click to start') {
    throw new Error(`the paused layer shows ${JSON.stringify(layer)}`);
  }
  const framesWhilePaused = await visit.presentedFrames();
  await animationFrames(visit, 30);
  if (await visit.presentedFrames() !== framesWhilePaused) {
    throw new Error('frames were drawn before the click');
  }
  await visit.page.click('#canvas');
  await visit.until('frames after the click', n => (Module.presentedFrames | 0) >= n,
                    framesWhilePaused + 3);
  if (await layerText(visit, '#paused') !== null) {
    throw new Error('the layer stays after the click');
  }
  await visit.page.evaluate(() => window.dispatchEvent(new Event('blur')));
  const paused = await layerText(visit, '#paused');
  if (!paused || !paused.startsWith('Paused')) {
    throw new Error(`a blurred page shows ${JSON.stringify(paused)}`);
  }
});

// Samples every animation frame from the page's first: until the first frame, the loading
// layer shows, and its bar reaches the whole download.
test('a progress bar shows from the first paint to the first frame', async (open) => {
  const visit = await open('', page => page.evaluateOnNewDocument(() => {
    window.loadingSeen = { gaps: 0, samples: 0, fullBar: false };
    const sample = () => {
      const loading = document.getElementById('loading');
      const frames = window.Module?.presentedFrames | 0;
      if (loading) {
        ++loadingSeen.samples;
        const canvasShown = getComputedStyle(document.getElementById('canvas')).visibility ===
                            'visible';
        if (loading.hidden && !(canvasShown && frames > 0)) ++loadingSeen.gaps;
        if (document.getElementById('progress').value === 1) loadingSeen.fullBar = true;
      }
      if (frames === 0) requestAnimationFrame(sample);
    };
    requestAnimationFrame(sample);
  }));
  await firstFrame(visit);
  const seen = await visit.page.evaluate(() => loadingSeen);
  if (seen.gaps > 0 || !seen.fullBar) {
    throw new Error(`of ${seen.samples} frames before the first picture ${seen.gaps} showed ` +
                    `neither the loading layer nor a picture; the bar ${seen.fullBar ? 'was' :
                    'was never'} full`);
  }
});

// The canvas has the page's CSS pixels times the ratio (capped by the address), and the text
// grows with it as the desktop's grows with its scale. Screenshots have the screen's pixels,
// over which the canvas is stretched: text drawn at the canvas's ratio shows as high as the
// screen's ratio makes it, whatever the cap.
test('at a pixel ratio of 2 the canvas and the text have twice the pixels, unless capped',
     async (open) => {
  const cases = [
    { query: '', screen: 1, ratio: 1, notice: null },
    { query: '', screen: 2, ratio: 2, notice: null },
    { query: '?max-pixel-ratio=1.5', screen: 2, ratio: 1.5, notice: null },
    { query: '?max-pixel-ratio=none', screen: 2, ratio: 2, notice: 'max-pixel-ratio=none' },
  ];
  let textAtOne = null;
  for (const { query, screen, ratio, notice } of cases) {
    const viewport = { width: 640, height: 480, deviceScaleFactor: screen };
    const visit = await open(query, page => page.setViewport(viewport));
    // On a slow machine the emulated ratio can take effect only after the page has read it,
    // and the emulation tells the page no change: once it holds, the page is loaded again.
    await visit.until(`a ratio of ${screen}`, want => devicePixelRatio === want, screen);
    await visit.page.reload();
    const size = `${640 * ratio} x ${480 * ratio}`;
    // The reloaded page makes its Module only once its downloads are done, after the load
    // event: a condition that threw before then would stop the wait's polling.
    await visit.until(`a canvas of ${size} for ${query} at ${screen}`, want => {
      const canvas = window.Module?.canvas;
      return canvas !== undefined && `${canvas.width} x ${canvas.height}` === want;
    }, size);
    await firstFrame(visit);
    const image = await waitForPicture(visit.page, `the scene at ${query}`,
                                       litFloorWithStatistics);
    const text = yellowBounds(image).height;
    textAtOne ??= text;
    if (Math.abs(text / textAtOne - screen) > 0.1 * screen) {
      throw new Error(`${query} at ${screen}: the text is ${(text / textAtOne).toFixed(2)} ` +
                      'times as high as at 1');
    }
    const notices = await visit.page.$eval('#notices', element => element.textContent);
    if (notice ? !notices.includes(notice) : notices !== '') {
      throw new Error(`${query}: the page's notices read ${JSON.stringify(notices)}`);
    }
    await visit.page.close();
  }
});

// The browser's emulation of a ratio reports no change, so the page gets a stand-in: a
// ratio the test sets, and media queries whose change the test sends.
test('a change of the pixel ratio alone, as its media query tells it, resizes the canvas',
     async (open) => {
  const visit = await open('', page => page.evaluateOnNewDocument(() => {
    let ratio = 1;
    Object.defineProperty(window, 'devicePixelRatio', { get: () => ratio, configurable: true });
    window.ratioQueries = [];
    window.matchMedia = media => {
      const query = new EventTarget();
      Object.assign(query, { media, matches: true });
      window.ratioQueries.push(query);
      return query;
    };
    window.changeRatio = to => {
      ratio = to;
      window.ratioQueries.at(-1).dispatchEvent(new Event('change'));
    };
  }));
  await firstFrame(visit);
  const before = yellowBounds(await waitForPicture(visit.page, 'the first frame',
                                                   litFloorWithStatistics));
  const [width, height] = await visit.page.evaluate(() =>
    [Module.canvas.clientWidth, Module.canvas.clientHeight]);
  await visit.page.evaluate(() => window.changeRatio(2));
  await visit.until('a canvas of twice the CSS pixels',
                    want => `${Module.canvas.width} x ${Module.canvas.height}` === want,
                    `${width * 2} x ${height * 2}`);
  const watched = await visit.page.evaluate(() => window.ratioQueries.at(-1).media);
  if (watched !== '(resolution: 2dppx)') throw new Error(`the page then watches ${watched}`);
  // The screenshot has the screen's real pixels, into which the canvas is shrunk: text made
  // anew for twice the pixels shows as high as before.
  await waitForPicture(visit.page, 'the text as high as before', image => {
    const text = yellowBounds(image);
    return text && Math.abs(text.height / before.height - 1) <= 0.1 ? '' :
      `text ${text?.height} pixels high, ${before.height} before`;
  });
});

// A browser of its own, without WebGL 2: the page says so in its own words, the program's box
// shows its own, and once it is dismissed the page tells of the end.
test('without WebGL 2 the page says so, and the program\'s box shows', async (open, origin) => {
  const browser = await launchBrowser(['--disable-webgl2']);
  try {
    const page = await browser.newPage();
    const visit = new Visit(page);
    await page.goto(origin);
    await visit.until('the program\'s box', () => document.getElementById('message').open);
    const box = await page.$eval('#message-text', element => element.textContent);
    if (box !== 'Direct3D initialization failed!') {
      throw new Error(`the program's box reads ${JSON.stringify(box)}`);
    }
    const problem = await layerText(visit, '#problem');
    if (!problem || !problem.includes('WebGL 2')) {
      throw new Error(`the page says ${JSON.stringify(problem)}`);
    }
    await page.click('#message button');
    await visit.exitStatus();
    const ended = await layerText(visit, '#ended');
    const restart = await page.$eval('#restart', button => !button.hidden);
    if (!ended.includes('WebGL 2') || !ended.includes('could not run') || !restart) {
      throw new Error(`after the box the page says ${JSON.stringify(ended)}` +
                      `${restart ? '' : ' and offers no new start'}`);
    }
  } finally {
    await browser.close();
  }
});

async function main() {
  const server = await servePage(PAGE_FOLDER);
  const origin = `http://127.0.0.1:${server.address().port}/`;
  const browser = await launchBrowser();
  let failures = 0;
  try {
    for (const { name, body } of tests) {
      const started = Date.now();
      // Each test's pages share one context of their own, with its own storage.
      const context = await browser.createBrowserContext();
      const open = async (query, ...prepare) => {
        const page = await context.newPage();
        await page.bringToFront();
        const visit = new Visit(page);
        for (const step of prepare) await step(page);
        await page.goto(origin + query);
        return visit;
      };
      try {
        await body(open, origin);
        console.log(`ok      ${name} (${Date.now() - started} ms)`);
      } catch (error) {
        ++failures;
        console.log(`FAILED  ${name}\n        ${error.message.replaceAll('\n', '\n        ')}`);
      } finally {
        await context.close();
      }
    }
  } finally {
    await browser.close();
    server.close();
  }
  console.log(failures === 0 ? `all ${tests.length} fresh-page tests passed`
                             : `${failures} fresh-page tests failed`);
  process.exitCode = failures === 0 ? 0 : 1;
}

await main();
