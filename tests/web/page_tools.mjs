// SPDX-License-Identifier: Zlib
// What the browser tests share: a local server for the built page (no other network), the
// headless Chromium they drive (WebGL 2 through its software renderer), and the reading of
// the canvas's pictures as the desktop end-to-end tests read the window's.
import http from 'node:http';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import process from 'node:process';
import puppeteer from 'puppeteer-core';
import { decodePng } from './png.mjs';

export const CHROMIUM = process.env.CHROMIUM ?? '/usr/bin/chromium';
// Every wait polls the state it checks; the deadline only guards against a hang.
export const DEADLINE_MS = 60_000;
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };

// Serves the files of folder on a free port of 127.0.0.1; '/' is its index.html.
export function servePage(folder) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    const file = path.join(folder, name === '/' ? 'index.html' : name);
    if (!file.startsWith(folder + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    fs.readFile(file, (error, bytes) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      const type = TYPES[path.extname(file)] ?? 'application/octet-stream';
      response.writeHead(200, { 'Content-Type': type, 'Content-Length': bytes.length }).end(bytes);
    });
  });
  return new Promise(resolve => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// extraArgs: further switches of Chromium's, such as a feature turned off. The browser gets a
// configuration and cache folder of its own, removed when it closes: its crash reporter and
// dconf would otherwise write into the user's ~/.config and ~/.cache.
export async function launchBrowser(extraArgs = []) {
  const args = [...extraArgs, '--headless=new', '--use-angle=swiftshader',
                '--enable-unsafe-swiftshader',
                '--window-size=1280,960', '--screen-info={1280x960}', '--no-first-run',
                '--disable-background-networking', '--disable-component-update'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'vantorel-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: CHROMIUM, headless: true, args, defaultViewport: null,
    env: { ...process.env, XDG_CONFIG_HOME: home, XDG_CACHE_HOME: home },
  }).catch(error => {
    fs.rmSync(home, { recursive: true, force: true });
    throw error;
  });
  browser.once('disconnected', () => fs.rmSync(home, { recursive: true, force: true }));
  return browser;
}

export async function canvasPicture(page) {
  const canvas = await page.$('#canvas');
  return decodePng(Buffer.from(await canvas.screenshot({ type: 'png' })));
}

// Waits until judge(picture) returns '' and gives that picture; judge says what is missing.
export async function waitForPicture(page, what, judge) {
  const end = Date.now() + DEADLINE_MS;
  let problem = 'no picture taken';
  while (Date.now() < end) {
    const image = await canvasPicture(page);
    problem = judge(image);
    if (problem === '') return image;
  }
  throw new Error(`waited ${DEADLINE_MS / 1000} s for ${what}: ${problem}`);
}

// --- what a picture shows, as the desktop tests read it ---
export const isTextYellow = p => p.r >= 200 && p.g >= 200 && p.b <= 60;
export const isSky = p => p.r <= 3 && p.g <= 3 && p.b <= 3;

export function yellowBounds(image) {
  let left = image.width, top = image.height, right = -1, bottom = -1;
  for (let y = 0; y < image.height; ++y) {
    for (let x = 0; x < image.width; ++x) {
      if (isTextYellow(image.at(x, y))) {
        left = Math.min(left, x);
        right = Math.max(right, x);
        top = Math.min(top, y);
        bottom = Math.max(bottom, y);
      }
    }
  }
  return right < 0 ? null : { x: left, y: top, width: right - left + 1, height: bottom - top + 1 };
}

export function meanColour(image, area) {
  let r = 0, g = 0, b = 0, count = 0;
  for (let y = area.y; y < area.y + area.height; ++y) {
    for (let x = area.x; x < area.x + area.width; ++x) {
      const p = image.at(x, y);
      r += p.r; g += p.g; b += p.b; ++count;
    }
  }
  return { r: r / count, g: g / count, b: b / count };
}

export const colourfulness = c => Math.max(c.r, c.g, c.b) - Math.min(c.r, c.g, c.b);
export const describeColour =
  c => `mean colour (${c.r.toFixed(0)}, ${c.g.toFixed(0)}, ${c.b.toFixed(0)})`;

export function shareOf(image, area, test) {
  let passing = 0;
  for (let y = area.y; y < area.y + area.height; ++y) {
    for (let x = area.x; x < area.x + area.width; ++x) {
      passing += test(image.at(x, y)) ? 1 : 0;
    }
  }
  return passing / (area.width * area.height);
}

// The first row from the top in a column that is not sky: where the floor meets the sky.
export function floorTop(image, column) {
  for (let y = 0; y < image.height; ++y) {
    if (!isSky(image.at(column, y))) return y;
  }
  return null;
}

export const floorBand = image => ({ x: 0, y: image.height - Math.floor(image.height / 8),
                                     width: image.width, height: Math.floor(image.height / 8) });

// The scene as the program starts it: '' when the picture shows it, else what is missing.
export function litFloorWithStatistics(image) {
  const text = yellowBounds(image);
  const sky = { x: Math.floor(image.width * 3 / 4), y: 0, width: Math.floor(image.width / 4),
                height: Math.floor(image.height / 5) };
  const floor = meanColour(image, floorBand(image));
  if (!text || text.x > 10 || text.y > 10) return 'no yellow text at the top-left corner';
  if (shareOf(image, sky, isSky) < 0.95) return 'the top right corner is not black sky';
  if (colourfulness(floor) < 20) return `the floor is not lit wood: ${describeColour(floor)}`;
  return '';
}
