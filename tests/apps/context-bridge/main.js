'use strict';

// A sandboxed, context-isolated page (the defaults) with a preload that
// exposes an API through contextBridge: the page calls it, the call
// reaches ipcMain.handle, values cross both ways as values of the
// receiving world, and a preload that requires what the sandbox does not
// give is reported.
const assert = require('node:assert');
const path = require('node:path');
const { BrowserWindow, ipcMain, webContents } = require('kestrune');
const { runWhenReady, nextEvent, waitFor, withTimeout } = require('../support/gui');
const { expectPixels } = require('../support/pixels');

function collectReports(contents, names) {
  const reports = {};
  return new Promise((resolve) => {
    contents.ipc.on('report', (event, name, result) => {
      reports[name] = result;
      if (names.every((n) => n in reports)) resolve(reports);
    });
  });
}

async function thePreloadsAPIReachesThePage() {
  ipcMain.handle('double', (event, n) => n * 2);
  const contents = webContents.create({ preload: path.join(__dirname, 'preload.js') });
  try {
    const reports = collectReports(contents,
      ['facts', 'double', 'received', 'described', 'callback', 'proxy']);
    await withTimeout(contents.loadFile(path.join(__dirname, 'page.html')), 'load');
    const got = await withTimeout(reports, 'reports');
    assert.deepStrictEqual(got.facts, {
      facts: { fsError: 'module not found: fs', sandboxed: true, type: 'renderer' },
      frozen: true,
      pageHasNode: ['undefined', 'undefined', 'undefined'],
    });
    assert.strictEqual(got.double, 42);
    assert.deepStrictEqual(got.received, {
      date: 86400000,
      bytes: [1, 2, 255],
      map: true,
      nested: true,
      error: [true, 'typed'],
      later: [true, 1, 'inner'],
      thrown: [true, 'from preload'],
      fn: true,
    });
    const own = (kind, json) => ({ kind, ownWorld: true, json });
    assert.deepStrictEqual(got.described, {
      number: { kind: '[object Number]', ownWorld: true, json: '4.5' },
      string: { kind: '[object String]', ownWorld: true, json: '"text"' },
      nil: { kind: '[object Null]', ownWorld: true, json: 'null' },
      list: own('[object Array]', '[1,"two",{"three":3}]'),
      object: own('[object Object]', '{"nested":{"deep":true}}'),
      date: own('[object Date]', '"1970-01-02T00:00:00.000Z"'),
      bytes: own('[object Uint8Array]', '{"0":1,"1":2,"2":255}'),
      map: own('[object Map]', '{}'),
    });
    assert.deepStrictEqual(got.callback, { got: 7 });
    assert.match(got.proxy, /could not be cloned/);
    assert.strictEqual(contents.isCrashed(), false);
  } finally {
    ipcMain.removeHandler('double');
    contents.destroy();
  }
}

// A failing preload is reported on its page, which goes on without it.
async function failingPreloadsAreReported() {
  const cases = [
    { preload: 'failing-preload.js', options: {}, message: 'module not found: fs' },
    // Without context isolation there is no other world to bridge to.
    { preload: 'preload.js', options: { contextIsolation: false },
      message: 'contextBridge API can only be used when contextIsolation is enabled' },
  ];
  for (const { preload, options, message } of cases) {
    const preloadPath = path.join(__dirname, preload);
    const contents = webContents.create({ ...options, preload: preloadPath });
    try {
      const reported = nextEvent(contents, 'preload-error');
      await withTimeout(contents.loadFile(path.join(__dirname, 'page.html')), 'load');
      const [, reportedPath, error] = await withTimeout(reported, 'preload-error');
      assert.strictEqual(reportedPath, preloadPath);
      assert.strictEqual(error.message, message);
    } finally {
      contents.destroy();
    }
  }
}

// What the listeners of the preload's page events defer runs when the
// event has been told, not when some later script happens to run: after
// "document-end" none may come.
async function pageEventListenersDeferredWorkRuns() {
  const contents = webContents.create({ preload: path.join(__dirname, 'events-preload.js') });
  try {
    const heard = [];
    const ponged = new Promise((resolve) => contents.ipc.on('deferred', (event, what) => {
      heard.push(what);
      if (what === 'pong') resolve();
    }));
    await withTimeout(contents.loadFile(path.join(__dirname, 'plain.html')), 'load');
    contents.send('ping');
    await withTimeout(ponged, 'the answer to ping');
    assert.deepStrictEqual(heard, [
      'loaded microtask', 'loaded promise',
      'document-start microtask', 'document-start promise',
      'document-end microtask', 'document-end promise',
      'pong',
    ]);
  } finally {
    contents.destroy();
  }
}

// The main road: a window whose page calls the preload's function, which
// the main process answers; what the answer says shows in the window.
async function aWindowsPageGreetsThroughThePreload() {
  ipcMain.handle('greeting', () => ({ text: 'Hello from the main process', color: '#2255cc' }));
  const win = new BrowserWindow({
    x: 40, y: 40, width: 400, height: 300, useContentSize: true,
    webPreferences: { preload: path.join(__dirname, 'window-preload.js') },
  });
  try {
    win.removeMenu();
    await withTimeout(win.loadFile(path.join(__dirname, 'window.html')), 'window.html loaded');
    await waitFor(() => win.getTitle() === 'greeted', 'the page was greeted');
    await waitFor(() => win.isVisible(), 'the window shown');
    await expectPixels(win, 'context-bridge-window', [[10, 10], [190, 90], [300, 250]],
      [[0x22, 0x55, 0xcc], [0x22, 0x55, 0xcc], [255, 255, 255]]);
  } finally {
    ipcMain.removeHandler('greeting');
    win.destroy();
  }
}

runWhenReady(async () => {
  await aWindowsPageGreetsThroughThePreload();
  await thePreloadsAPIReachesThePage();
  await failingPreloadsAreReported();
  await pageEventListenersDeferredWorkRuns();
});
