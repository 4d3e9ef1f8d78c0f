'use strict';

// A page that navigates itself to a new query string on every load keeps
// its renderer through 2,000 documents. Each document of a sandboxed page
// asks the browser for its set-up over a synchronous message, whose reply
// is made into script values while the collector may run: no earlier
// document may have left behind a handle that the collector then trips
// over.
const assert = require('node:assert');
const path = require('node:path');
const { BrowserWindow } = require('kestrune');
const { runWhenReady } = require('../support/gui');

const kLastStep = 2000;
// Generous: the steps take a fraction of this on a loaded machine.
const kLimitMs = 80000;

runWhenReady(async () => {
  // The default page set-up: sandboxed, without Node.
  const win = new BrowserWindow({ show: false });
  const contents = win.webContents;
  let navigations = 0;
  let firstPid;
  contents.on('did-navigate', () => {
    navigations += 1;
    if (navigations === 1) firstPid = contents.getOSProcessId();
  });
  await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(
      `only ${navigations} navigations in ${kLimitMs} ms`)), kLimitMs);
    contents.on('render-process-gone', (event, details) => {
      clearTimeout(timer);
      reject(new Error(`the renderer went (${details.reason}, exit code ` +
        `${details.exitCode}) after ${navigations} navigations`));
    });
    contents.on('page-title-updated', (event, title) => {
      if (title !== 'done') return;
      clearTimeout(timer);
      resolve();
    });
    // The load is cut short by the page's own next navigation.
    contents.loadFile(path.join(__dirname, 'page.html')).catch(() => {});
  });
  assert.strictEqual(navigations, kLastStep + 1);
  // Same-site navigations stay in the one renderer.
  assert.strictEqual(contents.getOSProcessId(), firstPid);
  win.destroy();
});
