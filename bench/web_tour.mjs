// SPDX-License-Identifier: Zlib
// The tour's frame rate in headless Chromium (WebGL 2 through its software renderer): loads
// the built page with ?replay=tour.vtj&frames=N&warmup=M and prints the program's figures line
// with the canvas's size in device pixels. The canvas fills the page, whose size is the
// browser window's (1280 x 960) or WIDTHxHEIGHT ("-" for the window's). JOURNAL names another
// of the page's journals, or is "-" for none: the start view. See README.md.
//
//   node bench/web_tour.mjs [BUILD_WEB_FOLDER [FRAMES [WARMUP [WIDTHxHEIGHT [JOURNAL]]]]]
import path from 'node:path';
import process from 'node:process';
import { DEADLINE_MS, servePage, launchBrowser } from '../tests/web/page_tools.mjs';

const folder = path.resolve(process.argv[2] ?? 'build/web');
const frames = Number(process.argv[3] ?? 600);
const warmup = Number(process.argv[4] ?? 60);
const [width, height] = (process.argv[5] ?? '').split('x').map(Number);
const journal = process.argv[6] ?? 'tour.vtj';

const server = await servePage(folder);
const browser = await launchBrowser();
try {
  const page = await browser.newPage();
  await page.bringToFront();
  if (width > 0 && height > 0) await page.setViewport({ width, height });
  const printed = [];
  page.on('console', message => printed.push(message.text()));
  await page.goto(`http://127.0.0.1:${server.address().port}/` +
                  `?${journal === '-' ? '' : `replay=${journal}&`}frames=${frames}&warmup=${warmup}`);
  const size = await page.waitForFunction(
    () => document.body.dataset.exitStatus !== undefined &&
          `${Module.canvas.width} x ${Module.canvas.height}`,
    { timeout: DEADLINE_MS * 5, polling: 100 });
  const figures = printed.find(line => line.startsWith('fps='));
  console.log(figures ? `${figures} (${await size.jsonValue()})`
                      : `no figures:\n${printed.join('\n')}`);
  process.exitCode = figures ? 0 : 1;
} finally {
  await browser.close();
  server.close();
}
