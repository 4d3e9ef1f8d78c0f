'use strict';

// An element of a page goes HTML full screen: only with the user's
// activation, the permission and (in a child frame) an <iframe
// allowfullscreen>; the window goes full screen with it and comes back to
// where it was when the page leaves by itself, on Escape or when the
// window leaves full screen; inside a window already full screen the
// window stays. The element is laid out over the viewport and matches
// :fullscreen.
const assert = require('node:assert');
const path = require('node:path');
const { BrowserWindow, session } = require('kestrune');
const { xdotool, sleep, waitFor, withTimeout, runWhenReadyOnPrivateX } =
  require('../support/gui');
const { grab } = require('../support/pixels');

const near = (a, b) => a.every((c, i) => Math.abs(c - b[i]) <= 8);

runWhenReadyOnPrivateX(__dirname, async () => {
  const win = new BrowserWindow({ x: 60, y: 50, width: 360, height: 260,
    useContentSize: true, show: false });
  win.removeMenu();
  const contents = win.webContents;
  await withTimeout(contents.loadFile(path.join(__dirname, 'pages', 'page.html')),
    'the page');
  win.show();
  await waitFor(() => win.isVisible(), 'the window shown');
  win.focus();
  await sleep(300);
  const before = win.getBounds();

  const events = [];
  contents.on('enter-html-full-screen', () => events.push('contents:enter'));
  contents.on('leave-html-full-screen', () => events.push('contents:leave'));
  win.on('enter-html-full-screen', () => events.push('window:enter'));
  win.on('leave-html-full-screen', () => events.push('window:leave'));
  const js = (code, gesture) =>
    withTimeout(contents.executeJavaScript(code, gesture), code.slice(0, 50));
  const request = (target, gesture) => js(`${target}.requestFullscreen()
    .then(() => 'granted', (e) => e.constructor.name + ': ' + e.message)`, gesture);
  const state = () => js(`({
    element: document.fullscreenElement && document.fullscreenElement.id,
    matches: document.getElementById('player').matches(':fullscreen'),
    legacy: document.fullscreen,
    log: log.splice(0),
  })`);

  // Without the user's activation: refused, and the element hears of it.
  assert.strictEqual(await request('document.getElementById("player")', false),
    'TypeError: Permissions check failed');
  assert.deepStrictEqual(await state(),
    { element: null, matches: false, legacy: false, log: ['fullscreenerror:player'] });
  assert.strictEqual(win.isFullScreen(), false);

  // A child frame without allowfullscreen may not, one with it may.
  assert.deepStrictEqual(await js(`[...document.querySelectorAll('iframe')]
    .map((f) => f.contentDocument.fullscreenEnabled)`), [true, false]);
  assert.strictEqual(await request(
    'document.getElementById("refused").contentDocument.getElementById("inner")', true),
  'TypeError: Disallowed by permissions policy');

  // With it: the window goes full screen and the element covers the page.
  assert.strictEqual(await request('document.getElementById("player")', true), 'granted');
  await waitFor(() => win.isFullScreen(), 'the window full screen');
  assert.deepStrictEqual(events, ['contents:enter', 'window:enter']);
  assert.deepStrictEqual(await state(),
    { element: 'player', matches: true, legacy: true, log: ['fullscreenchange:player'] });
  await waitFor(async () => {
    const size = await js('[innerWidth, innerHeight]');
    const { width, height } = win.getContentBounds();
    return size[0] === width && size[1] === height && width > before.width;
  }, 'the page laid out in the full-screen window');
  assert.deepStrictEqual(await js(`(() => {
    const r = document.getElementById('player').getBoundingClientRect();
    return [r.left, r.top, r.width === innerWidth, r.height === innerHeight];
  })()`), [0, 0, true, true]);
  const full = win.getContentBounds();
  await waitFor(() => {
    const seen = grab(win, 'html-fullscreen-entered',
      [[2, 2], [full.width - 3, full.height - 3], [full.width >> 1, full.height >> 1]]);
    return seen.every((p) => near(p, [0, 0, 255]));
  }, 'the element drawn over the whole window');

  // Escape leaves, and the window comes back.
  xdotool('key', 'Escape');
  await waitFor(() => !win.isFullScreen(), 'the window back from full screen');
  await waitFor(() => events.length === 4, 'the leave events');
  assert.deepStrictEqual(events.slice(2), ['contents:leave', 'window:leave']);
  assert.deepStrictEqual(await state(),
    { element: null, matches: false, legacy: false, log: ['fullscreenchange:player'] });
  await waitFor(() => {
    const b = win.getBounds();
    return b.width === before.width && b.height === before.height &&
      b.x === before.x && b.y === before.y;
  }, 'the window at its earlier bounds');
  await waitFor(() => near(grab(win, 'html-fullscreen-left', [[50, 40]])[0], [255, 0, 0]),
    'the element back in its place');

  // The page leaves by itself.
  assert.strictEqual(await request('document.getElementById("player")', true), 'granted');
  await waitFor(() => win.isFullScreen(), 'full screen again');
  assert.strictEqual(await js(`document.exitFullscreen().then(() => 'left')`), 'left');
  await waitFor(() => !win.isFullScreen(), 'the page leaving full screen');
  assert.strictEqual((await state()).element, null);
  assert.strictEqual(await js(`document.exitFullscreen().then(() => 'left',
    (e) => e.message)`), 'Not in fullscreen mode');

  // The application takes the window out of full screen: the page leaves.
  events.length = 0;
  assert.strictEqual(await request(
    'document.getElementById("allowed").contentDocument.getElementById("inner")', true),
  'granted');
  await waitFor(() => win.isFullScreen(), 'full screen from the child frame');
  assert.deepStrictEqual(await js(`[document.fullscreenElement.id,
    document.getElementById('allowed').contentDocument.fullscreenElement.id, log.splice(0)]`),
  ['allowed', 'inner', ['fullscreenchange:allowed']]);
  win.setFullScreen(false);
  await waitFor(() => events.includes('contents:leave'), 'the page told it left');
  await waitFor(async () => (await state()).element === null, 'the element out of full screen');

  // A window already full screen stays so when the page leaves.
  win.setFullScreen(true);
  await waitFor(() => win.isFullScreen(), 'the window full screen by itself');
  events.length = 0;
  assert.strictEqual(await request('document.getElementById("player")', true), 'granted');
  await waitFor(() => events.length === 2, 'entering inside a full-screen window');
  assert.strictEqual(await js(`document.exitFullscreen().then(() => 'left')`), 'left');
  await waitFor(() => events.length === 4, 'leaving inside a full-screen window');
  assert.deepStrictEqual(events,
    ['contents:enter', 'window:enter', 'contents:leave', 'window:leave']);
  await sleep(300);
  assert.strictEqual(win.isFullScreen(), true);
  win.setFullScreen(false);
  await waitFor(() => !win.isFullScreen(), 'the window back');
  assert.deepStrictEqual((await state()).log,
    ['fullscreenchange:player', 'fullscreenchange:player']);

  // The element leaves its document: the page and the window leave too.
  assert.strictEqual(await request('document.getElementById("plain")', true), 'granted');
  await waitFor(() => win.isFullScreen(), 'full screen for the element to remove');
  await js('document.getElementById("plain").remove(); log.splice(0); 1');
  await waitFor(() => !win.isFullScreen(), 'the window leaving with the element');
  await waitFor(async () => (await js('log.join()')) === 'fullscreenchange:#document',
    'the document told');
  assert.strictEqual((await state()).element, null);

  // The page told it is full screen, the window left as it is.
  const still = new BrowserWindow({ x: 80, y: 60, width: 200, height: 150, show: false,
    webPreferences: { disableHtmlFullscreenWindowResize: true } });
  let entered = 0;
  still.webContents.on('enter-html-full-screen', () => entered++);
  await withTimeout(still.loadFile(path.join(__dirname, 'pages', 'page.html')), 'the page');
  still.show();
  await waitFor(() => still.isVisible(), 'the second window shown');
  assert.strictEqual(await withTimeout(still.webContents.executeJavaScript(
    `document.getElementById('player').requestFullscreen().then(() => 'granted')`, true),
  'the request'), 'granted');
  assert.strictEqual(entered, 1);
  await sleep(300);
  assert.strictEqual(still.isFullScreen(), false);
  assert.strictEqual(await still.webContents.executeJavaScript(
    'document.fullscreenElement.id'), 'player');
  // ... and again after leaving.
  await still.webContents.executeJavaScript('document.exitFullscreen()');
  assert.strictEqual(await withTimeout(still.webContents.executeJavaScript(
    `document.getElementById('plain').requestFullscreen().then(() => 'granted')`, true),
  'the second request'), 'granted');
  assert.strictEqual(entered, 2);
  still.destroy();

  // The permission refused: the page is told so and nothing happens.
  session.defaultSession.setPermissionRequestHandler((wc, permission, callback) =>
    callback(permission !== 'fullscreen'));
  events.length = 0;
  assert.strictEqual(await request('document.getElementById("player")', true),
    'TypeError: Permissions check failed');
  assert.deepStrictEqual((await state()).log, ['fullscreenerror:player']);
  await sleep(200);
  assert.deepStrictEqual(events, []);
  assert.strictEqual(win.isFullScreen(), false);
  session.defaultSession.setPermissionRequestHandler(null);
});
