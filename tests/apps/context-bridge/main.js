'use strict';

// A sandboxed, context-isolated page (the defaults) with a preload that
// exposes an API through contextBridge: the page calls it, the call
// reaches ipcMain.handle, values cross both ways as values of the
// receiving world, and a preload that requires what the sandbox does not
// give is reported.
const assert = require('node:assert');
const path = require('node:path');
const { ipcMain, webContents } = require('kestrune');
const { runWhenReady, nextEvent, withTimeout } = require('../support/gui');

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

async function aPreloadRequiringNodeIsReported() {
  const preload = path.join(__dirname, 'failing-preload.js');
  const contents = webContents.create({ preload });
  try {
    const reported = nextEvent(contents, 'preload-error');
    await withTimeout(contents.loadFile(path.join(__dirname, 'page.html')), 'load');
    const [, preloadPath, error] = await withTimeout(reported, 'preload-error');
    assert.strictEqual(preloadPath, preload);
    assert.strictEqual(error.message, 'module not found: fs');
  } finally {
    contents.destroy();
  }
}

runWhenReady(async () => {
  await thePreloadsAPIReachesThePage();
  await aPreloadRequiringNodeIsReported();
});
