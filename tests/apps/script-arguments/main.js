'use strict';

// Arguments a script may pass that once ended the main process or left
// half-made objects behind: menus nested without end, titles of many
// megabytes, Buffers where options are meant, and options whose reading
// throws. Each must be refused or cut, and the process go on.
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const {
  BaseWindow, BrowserView, BrowserWindow, Menu, MenuItem, clipboard, contentTracing,
  WebContentsView, shell, utilityProcess, webContents,
} = require('kestrune');
const { sleep, waitFor, withTimeout, runWhenReady } = require('../support/gui');

const kMaxLevels = 1000;
const kTooDeep = { name: 'RangeError', message: `Menus cannot be nested more than ${kMaxLevels} levels deep` };
const kCycle = { name: 'TypeError', message: 'A menu cannot contain itself' };

// A chain of `levels` menus, each the only submenu of the one above;
// { top, bottom }.
function chain(levels) {
  const bottom = new Menu();
  bottom.append(new MenuItem({ label: 'leaf' }));
  let top = bottom;
  for (let i = 1; i < levels; i++) {
    const parent = new Menu();
    parent.append(new MenuItem({ label: `level ${i}`, submenu: top }));
    top = parent;
  }
  return { top, bottom };
}

// How many menus deep a chain grows, one level at a time, before a step
// throws; the error it threw.
function growUntilRefused(step) {
  for (let levels = 1; levels <= 10000; levels++) {
    try {
      step(levels);
    } catch (error) {
      return { levels, error };
    }
  }
  return { levels: Infinity, error: null };
}

async function deepMenus(win) {
  // Grown from the leaf up, and from the top down: either way the level
  // beyond the limit is refused and the menu keeps what it had.
  let top = new Menu();
  top.append(new MenuItem({ label: 'leaf' }));
  const upwards = growUntilRefused(() => {
    const parent = new Menu();
    parent.append(new MenuItem({ label: 'up', submenu: top }));
    top = parent;
  });
  const root = new Menu();
  let bottom = root;
  const downwards = growUntilRefused(() => {
    const child = new Menu();
    bottom.append(new MenuItem({ label: 'down', submenu: child }));
    bottom = child;
  });
  for (const grown of [upwards, downwards]) {
    assert.strictEqual(grown.levels, kMaxLevels);
    assert.throws(() => { throw grown.error; }, kTooDeep);
  }
  assert.strictEqual(bottom.items.length, 0);

  // Whole chains joined: the levels above and below count together.
  const cases = [
    { above: 600, below: 400, refused: false },
    { above: 600, below: 401, refused: true },
    { above: 1, below: kMaxLevels, refused: true },
  ];
  for (const { above, below, refused } of cases) {
    const upper = chain(above);
    const lower = chain(below);
    const join = () => upper.bottom.append(new MenuItem({ label: 'join', submenu: lower.top }));
    if (refused) assert.throws(join, kTooDeep, `${above} + ${below}`);
    else join();
  }

  // A template nested too deep is refused as well.
  let template = [{ label: 'leaf' }];
  for (let i = 0; i < kMaxLevels; i++) template = [{ label: 'nested', submenu: template }];
  assert.throws(() => Menu.buildFromTemplate(template), RangeError);

  // A menu in its own submenus, however far down, is refused; once the
  // menu above has been cleared it no longer holds the one below.
  const a = new Menu();
  const b = new Menu();
  assert.throws(() => a.append(new MenuItem({ label: 'self', submenu: a })), kCycle);
  a.append(new MenuItem({ label: 'b', submenu: b }));
  const deeper = chain(3);
  b.append(new MenuItem({ label: 'deeper', submenu: deeper.top }));
  assert.throws(() => deeper.bottom.append(new MenuItem({ label: 'a', submenu: a })), kCycle);
  a.clear();
  b.clear();
  deeper.bottom.append(new MenuItem({ label: 'a', submenu: a }));

  // The deepest menu allowed pops up and closes, and the process goes on.
  const closed = new Promise((resolve) => {
    top.once('menu-will-show', () => setTimeout(() => top.closePopup(win), 100));
    top.popup({ window: win, x: 10, y: 10, callback: resolve });
  });
  await withTimeout(closed, 'the deep pop-up to close');
  await sleep(200);
}

async function hugeTitles() {
  const huge = 'x'.repeat(16 << 20);
  for (const Window of [BaseWindow, BrowserWindow]) {
    const win = new Window({ width: 200, height: 100, title: huge });
    await waitFor(() => win.isVisible(), `the ${Window.name}`);
    const cases = [
      { title: null, expected: 'x'.repeat(4096) },
      { title: 'y'.repeat(16 << 20), expected: 'y'.repeat(4096) },
      // A character of two halves at the cut is left out whole.
      { title: 'a' + '\u{1F600}'.repeat(3000), expected: 'a' + '\u{1F600}'.repeat(2047) },
      { title: 'z'.repeat(4096), expected: 'z'.repeat(4096) },
      { title: 'short', expected: 'short' },
    ];
    for (const { title, expected } of cases) {
      if (title !== null) win.setTitle(title);
      assert.strictEqual(win.getTitle(), expected, `${Window.name} ${expected.slice(0, 8)}`);
      // X has had the title; the process still answers.
      await sleep(100);
    }
    win.destroy();
  }
}

function buffersAsOptions() {
  const buffer = Buffer.alloc(16 << 20);
  const browserWindow = new BrowserWindow({ show: false });
  const baseWindow = new BaseWindow({ show: false });
  const bounds = browserWindow.getBounds();
  const child = path.join(__dirname, 'child.js');
  const cases = [
    ['new MenuItem', () => new MenuItem(buffer), /Invalid options for MenuItem/],
    ['new MenuItem with an array', () => new MenuItem([{ label: 'x' }]), /Invalid options for MenuItem/],
    ['BrowserWindow#setBounds', () => browserWindow.setBounds(buffer), /conversion failure/],
    ['BrowserWindow#setBounds with a typed array', () => browserWindow.setBounds(new Float64Array(1 << 20)), /conversion failure/],
    ['BaseWindow#setBounds', () => baseWindow.setBounds(buffer), /conversion failure/],
    ['utilityProcess.fork', () => utilityProcess.fork(child, buffer), /options must be an object/],
  ];
  for (const [name, call, message] of cases) {
    assert.throws(call, { name: 'TypeError', message }, name);
  }
  assert.deepStrictEqual(browserWindow.getBounds(), bounds);
  browserWindow.destroy();
  baseWindow.destroy();
}

// An object whose every read throws `error`.
function throwing(error) {
  const trap = () => { throw error; };
  return new Proxy({}, { get: trap, has: trap, ownKeys: trap, getOwnPropertyDescriptor: trap });
}

async function throwingOptions() {
  const uncaught = [];
  const onUncaught = (error) => uncaught.push(error);
  process.on('uncaughtException', onUncaught);
  const error = new Error('read');
  const getter = (name, extra = {}) => Object.defineProperty({ show: false, ...extra }, name, {
    enumerable: true, get () { throw error; },
  });
  const cases = [
    ['BrowserWindow, a proxy', () => new BrowserWindow(throwing(error))],
    ['BrowserWindow, webPreferences', () => new BrowserWindow(getter('webPreferences'))],
    ['BrowserWindow, show', () => new BrowserWindow(getter('show'))],
    ['BrowserWindow, a proxy as webPreferences', () => new BrowserWindow({ show: false, webPreferences: throwing(error) })],
    ['BaseWindow, a proxy', () => new BaseWindow(throwing(error))],
    ['BaseWindow, title', () => new BaseWindow(getter('title'))],
    // What the constructors write into the caller's objects comes before
    // any window or page, too.
    ['BaseWindow, a frame setter', () => new BaseWindow({
      show: false, webPreferences: { offscreen: true }, set frame (value) { throw error; },
    })],
    ['BrowserWindow, a show setter in webPreferences', () => new BrowserWindow({
      show: false, paintWhenInitiallyHidden: false, webPreferences: { set show (value) { throw error; } },
    })],
    ['BrowserView, a type setter in webPreferences', () => new BrowserView({
      webPreferences: Object.defineProperty({}, 'type', { set () { throw error; } }),
    })],
    ['BrowserView, a proxy', () => new BrowserView(throwing(error))],
    ['WebContentsView, a proxy', () => new WebContentsView(throwing(error))],
    ['WebContentsView, partition', () => new WebContentsView(getter('partition'))],
    ['webContents.create', () => webContents.create(throwing(error))],
    ['BrowserView, a proxy as webPreferences', () => new BrowserView({ webPreferences: throwing(error) })],
  ];
  // The windows and pages of earlier checks are gone first.
  const count = () => BaseWindow.getAllWindows().length + webContents.getAllWebContents().length;
  await waitFor(() => count() === 0, 'earlier windows to go');
  for (const [name, make] of cases) {
    assert.throws(make, (thrown) => thrown === error, name);
    await sleep(50);
    assert.strictEqual(count(), 0, name);
  }

  // Nothing loads, and nothing waits for a load, for load options that
  // throw; nothing is written for clipboard data that throws.
  const page = new BrowserWindow({ show: false }).webContents;
  const waiting = page.listenerCount('did-finish-load');
  for (const options of [throwing(error), getter('extraHeaders')]) {
    assert.throws(() => page.loadURL('data:text/html,loaded', options), (thrown) => thrown === error);
  }
  assert.strictEqual(page.listenerCount('did-finish-load'), waiting);
  await sleep(300);
  assert.strictEqual(page.getURL(), '');
  clipboard.writeText('before');
  assert.throws(() => clipboard.write(getter('html', { text: 'partial' })), (thrown) => thrown === error);
  assert.strictEqual(clipboard.readText(), 'before');

  // The opener does not run for options that throw; it does for others.
  const bin = path.join(process.env.KESTRUNE_TEST_TMP, 'bin');
  const log = path.join(process.env.KESTRUNE_TEST_TMP, 'calls');
  fs.mkdirSync(bin);
  fs.mkdirSync(log);
  fs.symlinkSync(path.join(__dirname, '..', 'support', 'fake-tool.sh'), path.join(bin, 'xdg-open'));
  process.env.PATH = `${bin}:${process.env.PATH}`;
  process.env.FAKE_TOOL_LOG = log;
  const calls = () => fs.readdirSync(log).filter((name) => name.endsWith('.call'));
  assert.throws(() => shell.openExternal('https://example.com/', throwing(error)),
    (thrown) => thrown === error);
  assert.throws(() => shell.openExternal('https://example.com/', getter('logUsage')),
    (thrown) => thrown === error);
  await sleep(500);
  assert.deepStrictEqual(calls(), []);
  await shell.openExternal('https://example.com/', { activate: false });
  await waitFor(() => calls().length === 1, 'the opener');

  // No trace starts for options that throw.
  assert.throws(() => contentTracing.startRecording(throwing(error)), (thrown) => thrown === error);
  assert.throws(() => contentTracing.startRecording(getter('traceOptions', { categoryFilter: '*' })),
    (thrown) => thrown === error);
  await assert.rejects(contentTracing.stopRecording(),
    { message: 'Failed to stop tracing - no trace in progress' });

  await sleep(200);
  process.off('uncaughtException', onUncaught);
  assert.deepStrictEqual(uncaught, []);
}

runWhenReady(async () => {
  Menu.setApplicationMenu(null);
  const win = new BaseWindow({ width: 300, height: 200 });
  await waitFor(() => win.isVisible(), 'the window');
  await deepMenus(win);
  win.destroy();
  await hugeTitles();
  buffersAsOptions();
  await throwingOptions();
});
