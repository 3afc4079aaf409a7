// SPDX-License-Identifier: Zlib
// The web build in Debian's Chromium, headless, WebGL 2 through its software renderer: loads
// the page from a local server (no other network), waits for frames, and judges screenshots of
// the canvas as the desktop end-to-end tests judge the window's.
//
//   node tests/web/browser_test.mjs BUILD_WEB_FOLDER
//
// Every wait polls the state it checks, with a deadline that only guards against a hang.
import path from 'node:path';
import process from 'node:process';
import { DEADLINE_MS, servePage, launchBrowser, canvasPicture, waitForPicture, isTextYellow,
         yellowBounds, meanColour, colourfulness, describeColour, floorTop, floorBand,
         litFloorWithStatistics } from './page_tools.mjs';

const PAGE_FOLDER = path.resolve(process.argv[2] ?? 'build/web');

// The rows of each line of yellow text from the top, as { y, height }: the statistics' empty
// lines hold none, so their sixth line of text is the velocity's.
function textLines(image) {
  const lines = [];
  for (let y = 0; y < image.height; ++y) {
    let yellow = false;
    for (let x = 0; x < image.width / 2 && !yellow; ++x) yellow = isTextYellow(image.at(x, y));
    const last = lines.at(-1);
    if (yellow && last && last.y + last.height === y) ++last.height;
    else if (yellow) lines.push({ y, height: 1 });
  }
  return lines;
}

// Which pixels of a line of text are yellow, as a string to compare.
function lineMask(image, line) {
  let mask = '';
  for (let y = line.y; y < line.y + line.height; ++y) {
    for (let x = 0; x < image.width / 2; ++x) mask += isTextYellow(image.at(x, y)) ? '#' : '.';
  }
  return mask;
}

const VELOCITY_LINE = 5;

// --- the session ---
class Session {
  constructor(browser, page) {
    this.browser = browser;
    this.page = page;
    this.consoleErrors = [];
    page.on('console', message => {
      if (message.type() === 'error') {
        const where = message.location()?.url;
        this.consoleErrors.push(message.text() + (where ? ` (${where})` : ''));
      }
    });
    page.on('pageerror', error => this.consoleErrors.push(error.message));
  }

  picture() {
    return canvasPicture(this.page);
  }

  waitForPicture(what, judge) {
    return waitForPicture(this.page, what, judge);
  }

  // Waits until the page has drawn count more animation frames.
  animationFrames(count) {
    return this.page.evaluate(n => new Promise(resolve => {
      const next = left => left === 0 ? resolve() : requestAnimationFrame(() => next(left - 1));
      next(n);
    }), count);
  }

  presentedFrames() {
    return this.page.evaluate(() => window.Module?.presentedFrames | 0);
  }

  // Waits until the program has presented count more frames than now.
  async waitForFrames(count) {
    const start = await this.presentedFrames();
    await this.page.waitForFunction(n => (window.Module?.presentedFrames | 0) >= n,
                                    { timeout: DEADLINE_MS, polling: 50 }, start + count)
      .catch(async () => {
        throw new Error(`waited ${DEADLINE_MS / 1000} s for ${count} frames after frame ` +
                        `${start}: ${await this.pageState()}`);
      });
  }

  canvasSize() {
    return this.page.evaluate(() => `${Module.canvas.width} x ${Module.canvas.height}`);
  }

  async waitForCanvasSize(size, whose) {
    await this.page.waitForFunction(
      want => `${Module.canvas.width} x ${Module.canvas.height}` === want,
      { timeout: DEADLINE_MS, polling: 50 }, size)
      .catch(async () => {
        throw new Error(`waited ${DEADLINE_MS / 1000} s for the canvas to take ${whose} size ` +
                        `${size}: ${await this.pageState()}`);
      });
  }

  // Records the page's full-screen changes from the first call on. The program's handler was
  // added first, so it has run for every change recorded.
  watchFullScreen() {
    return this.page.evaluate(() => {
      if (window.fullScreenChanges) return;
      window.fullScreenChanges = [];
      document.addEventListener('fullscreenchange', () =>
        window.fullScreenChanges.push(!!document.fullscreenElement));
    });
  }

  // Waits until the program has handled the change that brought the page into full screen
  // (on) or out of it; changes alternate, so the last one recorded is the one waited for.
  async waitForFullScreen(on) {
    await this.page.waitForFunction(want => {
      const changes = window.fullScreenChanges;
      return changes.at(-1) === want && !!document.fullscreenElement === want;
    }, { timeout: DEADLINE_MS, polling: 50 }, on)
      .catch(async () => {
        throw new Error(`waited ${DEADLINE_MS / 1000} s for the page to ${on ? 'enter' : 'leave'} ` +
                        `full screen: ${await this.pageState()}`);
      });
  }

  // What the page and the program are doing, for a wait that gave up: whether frames come
  // (the program runs only while active), the canvas's size (the program's own full-screen
  // state) and the browser's.
  pageState() {
    return this.page.evaluate(() => new Promise(resolve => {
      const framesBefore = Module.presentedFrames | 0;
      setTimeout(() => resolve(
        `${(Module.presentedFrames | 0) - framesBefore} frames in the last second, ` +
        `canvas ${Module.canvas.width} x ${Module.canvas.height}, ` +
        `page ${document.fullscreenElement ? 'in' : 'out of'} full screen, ` +
        `full-screen changes ${JSON.stringify(window.fullScreenChanges ?? [])}, ` +
        `focus ${document.hasFocus()}, ${document.visibilityState}`), 1000);
    })).catch(error => `no state: ${error.message}`);
  }

  // The page keeps a press until the program's next keyboard read, however short the tap.
  async press(code) {
    await this.page.keyboard.press(code);
  }
}

const tests = [];
const test = (name, body) => tests.push({ name, body });

let statistics = null;
// The velocity's line of the statistics while the camera is at rest.
let velocityAtRest = null;

test('the lit floor lies below a black sky, with the statistics in yellow', async s => {
  await s.waitForFrames(3);
  const image = await s.waitForPicture('the first picture', litFloorWithStatistics);
  statistics = yellowBounds(image);
  velocityAtRest = lineMask(image, textLines(image)[VELOCITY_LINE]);
});

test('H shows the help and again the statistics', async s => {
  const looksLikeHelp = text => text && text.height > statistics.height * 4 / 3 &&
                                text.width > statistics.width * 4 / 3;
  await s.press('KeyH');
  await s.waitForPicture('the help', image =>
    looksLikeHelp(yellowBounds(image)) ? '' : `yellow text ${JSON.stringify(yellowBounds(image))}`);
  await s.press('KeyH');
  await s.waitForPicture('the statistics again', image => {
    const text = yellowBounds(image);
    return text && Math.abs(text.height - statistics.height) <= 2 ? '' :
      `yellow text ${JSON.stringify(text)}, statistics were ${JSON.stringify(statistics)}`;
  });
});

test('T takes the wood\'s colour away and again brings it back', async s => {
  const floorColourfulness = wood => image => {
    const colour = meanColour(image, floorBand(image));
    const amount = colourfulness(colour);
    return (wood ? amount >= 20 : amount <= 6) ? '' :
      `wanted ${wood ? 'wood\'s colour' : 'grey'}, floor has ${describeColour(colour)}`;
  };
  await s.press('KeyT');
  await s.waitForPicture('a grey floor', floorColourfulness(false));
  await s.press('KeyT');
  await s.waitForPicture('the wood again', floorColourfulness(true));
});

// The browser takes the context and every GL object away, then gives back an empty context;
// the textures, the effect and the font must all be made again for the scene to show. The
// camera has not moved yet, so the scene is the one the program starts with.
test('after a lost WebGL context comes back, the scene is drawn again', async s => {
  const presentedWhileLost = await s.page.evaluate(deadline => new Promise((resolve, reject) => {
    const canvas = document.querySelector('#canvas');
    const lose = canvas.getContext('webgl2').getExtension('WEBGL_lose_context');
    const guard = what => setTimeout(() => reject(new Error(`no ${what} event`)), deadline);
    let timer = guard('webglcontextlost');
    canvas.addEventListener('webglcontextlost', () => {
      clearTimeout(timer);
      const frames = Module.presentedFrames | 0;
      timer = guard('webglcontextrestored');
      canvas.addEventListener('webglcontextrestored', () => {
        clearTimeout(timer);
        resolve((Module.presentedFrames | 0) - frames);
      }, { once: true });
      // The browser allows a restore only once the loss's event has been handled.
      setTimeout(() => lose.restoreContext(), 0);
    }, { once: true });
    lose.loseContext();
  }), DEADLINE_MS);
  if (presentedWhileLost !== 0) {
    throw new Error(`${presentedWhileLost} frames were presented on the lost context`);
  }
  await s.waitForFrames(3);
  await s.waitForPicture('the scene on the context given back', litFloorWithStatistics);
});

test('holding W moves the view forward', async s => {
  const column = image => Math.floor(image.width * 3 / 4);
  const before = await s.picture();
  const startRow = floorTop(before, column(before));
  await s.page.keyboard.down('KeyW');
  try {
    // Nearer the far edge, the edge sits lower in the picture.
    await s.waitForPicture('the floor coming nearer', image => {
      const row = floorTop(image, column(image));
      return row === null || row > startRow + 8 ? '' :
        `floor edge at row ${row}, was at ${startRow}`;
    });
  } finally {
    await s.page.keyboard.up('KeyW');
  }
});

// A key held as the page loses the keyboard is let go where the page never hears it go up: the
// page counts it released, so the camera brakes to rest once the page is back.
test('a key held as the page loses the focus, its tab or the pointer stops counting as held',
     async s => {
  const velocity = image => lineMask(image, textLines(image)[VELOCITY_LINE]);
  const ways = [
    { name: 'the window\'s blur', leave: () => window.dispatchEvent(new Event('blur')),
      back: () => window.dispatchEvent(new Event('focus')) },
    { name: 'a hidden page', leave: () => {
        Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
        Object.defineProperty(document, 'hidden', { value: true, configurable: true });
        document.dispatchEvent(new Event('visibilitychange'));
      }, back: () => {
        delete document.visibilityState;
        delete document.hidden;
        document.dispatchEvent(new Event('visibilitychange'));
      } },
    // The click that locks the pointer comes first; the page stays active throughout.
    { name: 'a lost pointer lock', lock: true, leave: () => document.exitPointerLock(),
      back: () => {} },
  ];
  for (const way of ways) {
    if (way.lock) {
      await s.page.click('#canvas');
      await s.page.waitForFunction(() => !!document.pointerLockElement,
                                   { timeout: DEADLINE_MS, polling: 50 });
    }
    await s.page.keyboard.down('KeyS');
    await s.waitForPicture('the camera moving back', image =>
      velocity(image) !== velocityAtRest ? '' : 'the velocity still reads as at rest');
    await s.page.evaluate(way.leave);
    await s.page.evaluate(way.back);
    // The page never saw S go up.
    await s.waitForPicture(`the camera at rest after ${way.name}`, image =>
      velocity(image) === velocityAtRest ? '' : 'the velocity is not at rest');
    const before = await s.picture();
    await s.waitForFrames(10);
    const after = await s.picture();
    if (lineMask(before, textLines(before)[VELOCITY_LINE - 1]) !==
        lineMask(after, textLines(after)[VELOCITY_LINE - 1])) {
      throw new Error(`after ${way.name} the camera's position still changes`);
    }
    await s.page.keyboard.up('KeyS');
  }
});

// The program reads the keyboard once a frame, and at a few frames a second a brisk Alt+Enter
// can have Alt read alone in one frame and be let go before the next reads the Enter. The keys
// are the page's own events, the last three sent in one task so that no read comes between
// them. Puppeteer's evaluation counts as the user's gesture, so the browser grants the full
// screen the program then asks for.
test('Alt+Enter with Alt let go before the program reads the Enter still switches', async s => {
  const quickAltEnter = () => s.page.evaluate(() => new Promise(resolve => {
    const send = (type, code, altKey) =>
      window.dispatchEvent(new KeyboardEvent(type, { code, key: code, altKey, bubbles: true }));
    send('keydown', 'AltLeft', true);
    // The frame after the event reads the keyboard before it is presented.
    const framesBefore = Module.presentedFrames | 0;
    const sendTheRest = () => {
      if ((Module.presentedFrames | 0) <= framesBefore) {
        setTimeout(sendTheRest, 5);
        return;
      }
      send('keydown', 'Enter', true);
      send('keyup', 'Enter', true);
      send('keyup', 'AltLeft', false);
      resolve();
    };
    sendTheRest();
  }));
  const windowed = await s.canvasSize();
  const screen = await s.page.evaluate(() => `${screen.width} x ${screen.height}`);
  await s.watchFullScreen();
  await quickAltEnter();
  await s.waitForFullScreen(true);
  await s.waitForCanvasSize(screen, 'the screen\'s');
  await quickAltEnter();
  await s.waitForFullScreen(false);
  await s.waitForCanvasSize(windowed, 'the window\'s');
});

// The browser leaves full screen on its own when the user presses Escape there, a key the page
// never sees. The program is told as a full-screen window that loses full screen is told: it
// is deactivated until the user's next click gives full screen back. Its own state stays full
// screen throughout, so Alt+Enter afterwards brings back the window it had. Each step waits
// until the program has handled the change the step before made.
test('full screen the browser left comes back with a click, then Alt+Enter restores the window',
     async s => {
  const altEnter = async () => {
    await s.page.keyboard.down('Alt');
    await s.press('Enter');
    await s.page.keyboard.up('Alt');
  };
  const windowed = await s.canvasSize();
  await s.watchFullScreen();
  await altEnter();
  await s.waitForFullScreen(true);
  await s.page.evaluate(() => document.exitFullscreen());
  await s.waitForFullScreen(false);
  await s.page.click('#canvas');
  await s.waitForFullScreen(true);
  // Active again, with the keyboard acquired anew by its first read.
  await s.waitForFrames(3);
  await altEnter();
  await s.waitForFullScreen(false);
  await s.waitForCanvasSize(windowed, 'the window\'s');
});

// The canvas is the page's box in device pixels; a change of either reaches the program as a
// resized window does, and the scene is drawn again at the new size. (The browser's emulation
// of a pixel ratio reports no change of its own, so each ratio here comes with a new size.)
test('the canvas follows the page\'s size and pixel ratio', async s => {
  const sizes = [{ width: 700, height: 500, deviceScaleFactor: 1 },
                 { width: 600, height: 400, deviceScaleFactor: 2 },
                 { width: 480, height: 360, deviceScaleFactor: 1.5 }];
  try {
    for (const size of sizes) {
      await s.page.setViewport(size);
      const want = await s.page.evaluate(() => {
        const canvas = Module.canvas;
        return `${Math.round(canvas.clientWidth * devicePixelRatio)} x ` +
               `${Math.round(canvas.clientHeight * devicePixelRatio)}`;
      });
      await s.waitForCanvasSize(want, `the page's ${size.width} x ${size.height} at ` +
                                `${size.deviceScaleFactor} device pixels per CSS pixel`);
      await s.waitForFrames(3);
      // Drawn into a back buffer of the canvas's size, not stretched over it: at the ratio the
      // program started at, the text keeps its pixels; at another, its font is made anew for
      // that ratio.
      const ratio = size.deviceScaleFactor;
      await s.waitForPicture(`the scene at ${want}`, image => {
        const text = yellowBounds(image);
        const sized = ratio === 1
          ? Math.abs(text.height - statistics.height) <= 2
          : Math.abs(text.height / statistics.height - ratio) <= 0.1 * ratio;
        return litFloorWithStatistics(image) ||
               (sized ? '' : `text ${text.height} pixels high, ${statistics.height} at ratio 1`);
      });
    }
  } finally {
    await s.page.setViewport(null);
  }
});

// The loop waits for the display's next frame before it draws, so a small canvas, which the
// software renderer fills far faster, shows no more frames than the display does.
test('no more frames are drawn than the display shows', async s => {
  await s.page.setViewport({ width: 240, height: 180 });
  try {
    await s.waitForCanvasSize('240 x 180', 'the small page\'s');
    const counts = await s.page.evaluate(() => new Promise(resolve => {
      const presentedBefore = Module.presentedFrames | 0;
      let animationFrames = 0;
      const end = performance.now() + 5000;
      const count = now => {
        ++animationFrames;
        if (now < end) requestAnimationFrame(count);
        else resolve({ animationFrames,
                       presented: (Module.presentedFrames | 0) - presentedBefore });
      };
      requestAnimationFrame(count);
    }));
    if (counts.presented > counts.animationFrames * 1.02) {
      throw new Error(`${counts.presented} frames presented in ${counts.animationFrames} ` +
                      'animation frames');
    }
  } finally {
    await s.page.setViewport(null);
  }
});

test('Escape ends the program\'s loop', async s => {
  await s.press('Escape');
  await s.page.waitForFunction(() => document.body.dataset.exitStatus !== undefined,
                               { timeout: DEADLINE_MS, polling: 50 })
    .catch(async () => {
      throw new Error(`waited ${DEADLINE_MS / 1000} s for the program to end: ` +
                      `${await s.pageState()}`);
    });
  const status = await s.page.evaluate(() => document.body.dataset.exitStatus);
  if (status !== '0') throw new Error(`the program ended with status ${status}`);
});

// A new run on the same page, from the module and data it downloaded already.
test('after the demo ended, the page starts it again', async s => {
  const ended = await s.page.$eval('#ended', layer => !layer.hidden && layer.textContent);
  if (!ended || !ended.includes('The demo has ended.')) {
    throw new Error(`the page does not say that the demo ended: ${JSON.stringify(ended)}`);
  }
  await s.page.click('#restart');
  await s.waitForFrames(3);
  await s.waitForPicture('the scene of the new run', litFloorWithStatistics);
  await s.press('Escape');
  await s.page.waitForFunction(() => document.body.dataset.exitStatus === '0',
                               { timeout: DEADLINE_MS, polling: 50 });
});

test('the console shows no errors', async s => {
  if (s.consoleErrors.length > 0) throw new Error(s.consoleErrors.join('\n'));
});

async function main() {
  const server = await servePage(PAGE_FOLDER);
  const browser = await launchBrowser();
  let failures = 0;
  try {
    const page = await browser.newPage();
    await page.bringToFront();
    const session = new Session(browser, page);
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    for (const { name, body } of tests) {
      const started = Date.now();
      try {
        await body(session);
        console.log(`ok      ${name} (${Date.now() - started} ms)`);
      } catch (error) {
        ++failures;
        console.log(`FAILED  ${name}\n        ${error.message.replaceAll('\n', '\n        ')}`);
        const shot = path.join(PAGE_FOLDER, '..', 'web-test-failure.png');
        await page.screenshot({ path: shot }).catch(() => {});
        console.log(`        screenshot: ${shot}`);
        break;
      }
    }
  } finally {
    await browser.close();
    server.close();
  }
  console.log(failures === 0 ? `all ${tests.length} browser tests passed` : 'browser tests failed');
  process.exitCode = failures === 0 ? 0 : 1;
}

await main();
