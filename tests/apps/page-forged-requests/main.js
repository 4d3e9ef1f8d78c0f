'use strict';

// A compromised renderer asks for what no page can: capture of source
// types getUserMedia never names, window bounds of no kind, a pointer lock
// claiming an activation the user never gave. The browser ends the
// renderer for a message no renderer sends, refuses what it cannot vouch
// for, and goes on.
const assert = require('node:assert');
const { BrowserWindow, session } = require('kestrune');
const { waitFor, withTimeout, runWhenReady } = require('../support/gui');
const { rendererForgeryPath } = require('../support/renderer-forgery');

runWhenReady(async () => {
  const page = async () => {
    const win = new BrowserWindow({ show: false, webPreferences: {
      nodeIntegration: true, contextIsolation: false, sandbox: false } });
    await withTimeout(win.loadURL('data:text/html,<p>forged'), 'the page');
    return win;
  };
  const forge = (win, call) => win.webContents.executeJavaScript(
    `require(${JSON.stringify(rendererForgeryPath)}).${call}; 'sent'`)
    .catch((error) => error.message);

  const asked = [];
  session.defaultSession.setPermissionRequestHandler((wc, permission, callback) => {
    asked.push(permission);
    callback(true);
  });
  for (const [name, call, killed] of [
    // blink::mojom::MediaStreamType: 2 is a camera, never an audio source.
    ['a camera as the audio source', 'forgeMediaRequest(2, 0)', true],
    ['no source at all', 'forgeMediaRequest(0, 0)', true],
    ['a source type beyond any', 'forgeMediaRequest(0, 99)', true],
    ['a microphone', 'forgeMediaRequest(1, 0)', false],
    ['a window request of no kind', 'forgeWindowRect(4, 0, 0)', true],
    ['a negative kind', 'forgeWindowRect(-1, 0, 0)', true],
    ['a resize', 'forgeWindowRect(2, 300, 200)', false],
  ]) {
    const win = await page();
    let gone = null;
    win.webContents.once('render-process-gone', (event, details) => { gone = details; });
    const sent = forge(win, call);
    if (killed) {
      await waitFor(() => gone, `the renderer ending for ${name}`);
      assert.strictEqual(gone.reason, 'killed', name);
    } else {
      assert.strictEqual(await sent, 'sent', name);
      assert.strictEqual(await win.webContents.executeJavaScript('6 * 7'), 42, name);
      assert.strictEqual(gone, null, name);
    }
    win.destroy();
  }
  // The microphone went to the application, as a page's request does.
  assert.deepStrictEqual(asked.splice(0), ['media']);

  // The user never acted on this page: the browser refuses the lock
  // (blink::PointerLockResult 2, a gesture needed) without asking.
  const win = await page();
  assert.strictEqual(await withTimeout(win.webContents.executeJavaScript(`new Promise(
    (resolve) => require(${JSON.stringify(rendererForgeryPath)}).forgePointerLock(resolve))`),
  'the forged lock'), 2);
  assert.deepStrictEqual(asked, []);
  win.destroy();
  session.defaultSession.setPermissionRequestHandler(null);
});
