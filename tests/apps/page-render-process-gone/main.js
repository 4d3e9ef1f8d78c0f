'use strict';

// How a page's renderer ended is told by "render-process-gone" on its
// contents and on app: the reason named by how the process ended and its
// exit code or signal number.
const assert = require('node:assert');
const { app, BrowserWindow } = require('kestrune');
const { withTimeout, nextEvent, runWhenReady } = require('../support/gui');

const cases = [
  // [how, end the renderer, reason, exitCode]
  ['SIGKILL', (wc) => process.kill(wc.getOSProcessId(), 'SIGKILL'), 'killed', 9],
  ['SIGTERM', (wc) => process.kill(wc.getOSProcessId(), 'SIGTERM'), 'killed', 15],
  ['SIGSEGV', (wc) => process.kill(wc.getOSProcessId(), 'SIGSEGV'), 'crashed', 11],
  ['SIGABRT', (wc) => process.kill(wc.getOSProcessId(), 'SIGABRT'), 'crashed', 6],
  ['forcefullyCrashRenderer', (wc) => wc.forcefullyCrashRenderer(), 'crashed', null],
  ['exit code 0', (wc) => wc.executeJavaScript('process.exit(0)').catch(() => {}),
    'clean-exit', 0],
  ['exit code 3', (wc) => wc.executeJavaScript('process.exit(3)').catch(() => {}),
    'abnormal-exit', 3],
];

runWhenReady(async () => {
  for (const [how, end, reason, exitCode] of cases) {
    const win = new BrowserWindow({ show: false,
      webPreferences: { nodeIntegration: true, contextIsolation: false, sandbox: false } });
    const contents = win.webContents;
    await withTimeout(win.loadURL('data:text/html,<p>page'), `the page for ${how}`);
    const gone = nextEvent(contents, 'render-process-gone');
    const onApp = nextEvent(app, 'render-process-gone');
    end(contents);
    const [, details] = await withTimeout(gone, `the renderer ended by ${how}`);
    assert.strictEqual(details.reason, reason, `${how}: ${JSON.stringify(details)}`);
    if (exitCode !== null) assert.strictEqual(details.exitCode, exitCode, `${how}: ${JSON.stringify(details)}`);
    const [, appContents, appDetails] = await withTimeout(onApp, `app told of ${how}`);
    assert.strictEqual(appContents, contents, how);
    assert.deepStrictEqual(appDetails, details, how);
    assert.strictEqual(contents.isCrashed(), true, how);
    win.destroy();
  }
});
