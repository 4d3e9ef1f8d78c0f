'use strict';

// A renderer asking for a suggestion popup no datalist asks for (bounds no
// field has, more rows or longer text than a renderer sends) is ended; the
// application and its other pages go on. Fewer labels than values is odd
// but harmless: the page lives on.
const assert = require('node:assert');
const { BrowserWindow } = require('kestrune');
const { runWhenReady, nextEvent, withTimeout } = require('../support/gui');
const { rendererForgeryPath } = require('../support/renderer-forgery');

const forge = (contents, kind) => contents.executeJavaScript(
  `require(${JSON.stringify(rendererForgeryPath)}).forgeAutofillPopup(${JSON.stringify(kind)}); 1`)
  .catch(() => {});

runWhenReady(async () => {
  const bystander = new BrowserWindow({ show: false });
  await withTimeout(bystander.webContents.loadURL('data:text/html,<title>bystander</title>'),
    'the bystander page');
  const cases = [
    ['negative-width', true],
    ['not-a-number', true],
    ['too-many', true],
    ['too-long', true],
    ['few-labels', false],
  ];
  for (const [kind, killed] of cases) {
    const win = new BrowserWindow({ show: true, width: 300, height: 200,
      webPreferences: { nodeIntegration: true, contextIsolation: false, sandbox: false } });
    try {
      await withTimeout(win.webContents.loadURL('data:text/html,<title>forger</title>'), 'the page');
      if (killed) {
        const gone = nextEvent(win.webContents, 'render-process-gone');
        forge(win.webContents, kind);
        const [, details] = await withTimeout(gone, `the renderer ending for ${kind}`);
        assert.strictEqual(details.reason, 'killed', kind);
      } else {
        let ended = false;
        win.webContents.once('render-process-gone', () => { ended = true; });
        await forge(win.webContents, kind);
        // A round trip after the message: the browser has handled it.
        assert.strictEqual(await win.webContents.executeJavaScript('1 + 1'), 2, kind);
        assert.strictEqual(ended, false, `the renderer ended for ${kind}`);
      }
    } finally {
      win.destroy();
    }
  }
  assert.strictEqual(await bystander.webContents.executeJavaScript('document.title'), 'bystander');
  bystander.destroy();
});
