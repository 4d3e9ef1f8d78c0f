'use strict';

// Node in dedicated workers: with `nodeIntegrationInWorker` each worker
// gets an environment of its own (require, process, __filename) that goes
// with the worker ("exit" on its process); without it, nothing of Node.
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { BrowserWindow } = require('kestrune');
const { runWhenReady, waitFor, withTimeout } = require('../support/gui');

const exitDir = fs.mkdtempSync(path.join(process.env.KESTRUNE_TEST_TMP || require('node:os').tmpdir(), 'exits-'));

async function workerReport(webPreferences, count) {
  const win = new BrowserWindow({ show: false, webPreferences });
  await win.loadFile(path.join(__dirname, 'page.html'));
  const got = await withTimeout(win.webContents.mainFrame.executeJavaScript(`
    Promise.all(Array.from({ length: ${count} }, () => new Promise((resolve) => {
      const w = new Worker('node-worker.js', { name: ${JSON.stringify(exitDir)} });
      w.onmessage = (e) => { resolve(e.data); w.terminate(); };
      w.onerror = (e) => resolve('error ' + e.message);
      w.postMessage(0);
    })))`), 'the workers');
  return { win, got };
}

runWhenReady(async () => {
  // [webPreferences, expected report of each worker]
  const rows = [
    [{ nodeIntegrationInWorker: true },
      { require: 'function', type: 'worker', file: 'fixture text', filename: 'node-worker.js',
        kestrune: 'object', bundle: 'worker_init', immediate: 'function' }],
    [{ nodeIntegrationInWorker: true, nodeIntegration: true },
      { require: 'function', type: 'worker', file: 'fixture text', filename: 'node-worker.js',
        kestrune: 'object', bundle: 'worker_init', immediate: 'function' }],
    [{}, { require: 'undefined', process: 'undefined' }],
    [{ nodeIntegration: true }, { require: 'undefined', process: 'undefined' }],
  ];
  for (const [webPreferences, expected] of rows) {
    const { win, got } = await workerReport(webPreferences, 2);
    for (const report of got)
      assert.deepStrictEqual(report, expected, JSON.stringify(webPreferences));
    win.destroy();
  }
  // Both Node workers of each page with Node in workers said "exit" when
  // terminated, each in its own environment.
  await waitFor(() => fs.readdirSync(exitDir).length === 4, 'four exits');
  for (const name of fs.readdirSync(exitDir))
    assert.strictEqual(fs.readFileSync(path.join(exitDir, name), 'utf8'), 'exited');
});
