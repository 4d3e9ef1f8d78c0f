'use strict';

// A page's preconnect hints reach its session as "preconnect" events (the
// origin and whether credentials may go along); DNS-only hints and hints
// that are no web origin do not; a renderer that forges one ends alone.
const assert = require('node:assert');
const path = require('node:path');
const { BrowserWindow, session } = require('kestrune');
const { waitFor, withTimeout, nextEvent, runWhenReady } = require('../support/gui');
const { rendererForgeryPath } = require('../support/renderer-forgery');

runWhenReady(async () => {
  const ses = session.fromPartition('hints');
  const hints = [];
  ses.on('preconnect', (event, url, allowCredentials) => hints.push([url, allowCredentials]));
  const other = [];
  session.defaultSession.on('preconnect', (event, url) => other.push(url));

  const win = new BrowserWindow({ show: false, webPreferences: { partition: 'hints' } });
  await withTimeout(win.loadFile(path.join(__dirname, 'page.html')), 'the page');
  await waitFor(() => hints.length >= 4, 'four preconnect hints');
  // Let anything that should not come arrive before looking.
  await new Promise((resolve) => setTimeout(resolve, 300));
  assert.deepStrictEqual(hints, [
    ['https://cdn.example.test/', true],
    ['https://cdn.example.test/', true],
    ['https://fonts.example.test/', false],
    ['https://api.example.test:8443/', true],
  ]);
  assert.deepStrictEqual(other, []);

  for (const [kind, origin] of [['preconnect', 'file:///etc/passwd'], ['dns', 'chrome://x']]) {
    const hostile = new BrowserWindow({
      show: false,
      webPreferences: { partition: 'hints', nodeIntegration: true, contextIsolation: false, sandbox: false },
    });
    await withTimeout(hostile.loadFile(path.join(__dirname, 'page.html')), 'the hostile page');
    const gone = nextEvent(hostile.webContents, 'render-process-gone');
    hostile.webContents.mainFrame.executeJavaScript(
      `require(${JSON.stringify(rendererForgeryPath)}).sendNetworkHint('${kind}', '${origin}')`)
      .catch(() => {});
    const [, details] = await withTimeout(gone, `the ${kind} forger to end`);
    assert.strictEqual(details.reason, 'killed', kind);
    hostile.destroy();
  }
  // The other page lives on.
  assert.strictEqual(win.webContents.isCrashed(), false);
  win.destroy();
});
