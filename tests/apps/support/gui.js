'use strict';

// Shared by the application tests that drive windows and menus under
// Xvfb: waiting for what happens on screen, and input through xdotool.
const { execFileSync } = require('node:child_process');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const xdotool = (...args) => execFileSync('xdotool', args.map(String));

// How long a wait may take before it counts as a failure: long enough for
// a suite that starts many processes at once on a loaded machine.
const kLimitMs = 15000;

// Waits for `predicate` to hold, failing after kLimitMs.
async function waitFor(predicate, what) {
  for (let i = 0; i < kLimitMs / 50; i++) {
    // An async predicate counts by what it resolves to, not by its promise.
    if (await predicate()) return;
    await sleep(50);
  }
  throw new Error(`timed out waiting for ${what}`);
}

// `promise`, or a failure after kLimitMs.
function withTimeout(promise, what) {
  let timer;
  const timeout = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(`timed out waiting for ${what}`)),
      kLimitMs);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

// Resolves with the arguments of the next `name` event of `emitter`.
function nextEvent(emitter, name) {
  return new Promise((resolve) => emitter.once(name, (...args) => resolve(args)));
}

// Runs the async checks of `main` once the application is ready, then
// quits. Windows come and go meanwhile: closing the last one must not
// quit, and a quit before the checks ended is a failure.
function runWhenReady(main) {
  const { app } = require('kestrune');
  const { failNow } = require('./check');
  let finished = false;
  app.on('window-all-closed', () => {});
  app.on('quit', () => {
    if (!finished) failNow(new Error('quit before the checks ended'));
  });
  app.whenReady().then(() => main()).then(() => {
    finished = true;
    app.quit();
  }).catch(failNow);
}

// The pixels of the top-level window titled `title`, read with xwd (as
// the X server holds them, without the window manager's frame):
// { width, height, rgb(x, y) -> [r, g, b] }.
function captureWindow(title) {
  const id = execFileSync('xdotool', ['search', '--name', `^${title}$`])
    .toString().trim().split('\n')[0];
  return captureWindowById(id);
}

// The same for the X window `id`.
function captureWindowById(id) {
  const xwd = execFileSync('xwd', ['-silent', '-id', id], { maxBuffer: 64 << 20 });
  const field = (i) => xwd.readUInt32BE(i * 4);
  const [headerSize, , format, , width, height] = [0, 1, 2, 3, 4, 5].map(field);
  const byteOrder = field(7);
  const bitsPerPixel = field(11);
  const bytesPerLine = field(12);
  const colors = field(19);
  // Only what the tests' display gives: 24-bit colour, 32 bits a pixel
  // (windows) or 24 (the screen of some servers).
  if (format !== 2 || (bitsPerPixel !== 32 && bitsPerPixel !== 24)) {
    throw new Error(`unexpected xwd picture (format ${format}, ${bitsPerPixel} bits)`);
  }
  const start = headerSize + colors * 12;
  const bytes = bitsPerPixel / 8;
  const rgb = (x, y) => {
    const at = start + y * bytesPerLine + x * bytes;
    const pixel = bytes === 4 ?
      (byteOrder === 0 ? xwd.readUInt32LE(at) : xwd.readUInt32BE(at)) :
      (byteOrder === 0 ? xwd.readUIntLE(at, 3) : xwd.readUIntBE(at, 3));
    return [(pixel >> 16) & 0xff, (pixel >> 8) & 0xff, pixel & 0xff];
  };
  return { width, height, rgb };
}

// runWhenReady on an X server of the test's own with a window manager, for
// tests that need the keyboard focus: windows of the tests beside them on
// the suite's display would take it.
function runWhenReadyOnPrivateX(dir, main) {
  const { app } = require('kestrune');
  const { failNow } = require('./check');
  const { runOnPrivateX } = require('./private-x');
  runOnPrivateX(app, dir, async () => {
    app.on('window-all-closed', () => {});
    await app.whenReady();
    await main();
  }, failNow, { windowManager: true });
}

// A window of `options` showing `file` once the page titles itself
// "ready", shown and focused; with `js(code)`, which runs code in its page.
async function openFocusedPage(file, options) {
  const { BrowserWindow } = require('kestrune');
  const win = new BrowserWindow({ ...options, show: false });
  win.removeMenu();
  await withTimeout(win.loadFile(file), 'page loaded');
  await waitFor(() => win.getTitle() === 'ready', 'page ready');
  win.show();
  win.focus();
  await waitFor(() => win.isFocused(), 'the window focused');
  const js = (code) => win.webContents.mainFrame.executeJavaScript(code);
  return { win, js };
}

// Whether a window titled exactly `title` is on the screen.
function windowShown(title) {
  try {
    return execFileSync('xdotool', ['search', '--onlyvisible', '--name', `^${title}$`]).toString().trim() !== '';
  } catch {
    return false;
  }
}

module.exports = {
  openFocusedPage, windowShown,
  sleep, xdotool, waitFor, withTimeout, nextEvent, runWhenReady, runWhenReadyOnPrivateX,
  captureWindow,
  captureWindowById,
};
