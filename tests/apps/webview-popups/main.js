'use strict';

// A <webview> guest opens windows only with the element's allowpopups: its
// window.open goes down the window-opening road of its own web contents
// (the guest's window-open handler, "did-create-window"), a guest without
// it gets null. The element hears of its guest's focus and blur.
const assert = require('node:assert');
const path = require('node:path');
const { BrowserWindow, webContents } = require('kestrune');
const { waitFor, withTimeout, runWhenReady } = require('../support/gui');
const { expectPixels } = require('../support/pixels');

const BLUE = [0x33, 0x66, 0xcc];
const RED = [0xcc, 0, 0];
const GREEN = [0, 0x99, 0];

runWhenReady(async () => {
  const win = new BrowserWindow({ x: 30, y: 40, width: 400, height: 200, useContentSize: true,
    webPreferences: { webviewTag: true } });
  win.removeMenu();
  const embedder = win.webContents;
  const guests = [];
  embedder.on('did-attach-webview', (event, guest) => guests.push(guest));
  await win.loadFile(path.join(__dirname, 'embedder.html'));
  const inPage = (code) => embedder.executeJavaScript(code);
  await waitFor(async () => (await inPage('window.seen')).filter((e) =>
    e.endsWith('did-finish-load')).length === 2, 'both guests loaded');
  const guestOf = async (id) => webContents.fromId(
    await inPage(`document.getElementById('${id}').getWebContentsId()`));
  const allowed = await guestOf('allowed');
  const plain = await guestOf('plain');
  assert.ok(guests.includes(allowed) && guests.includes(plain));
  const popupUrl = `file://${path.join(__dirname, 'popup.html')}`;
  const open = (guest, name = 'pop') => withTimeout(guest.executeJavaScript(
    `window.open(${JSON.stringify(popupUrl)}, '${name}', 'width=220,height=140') !== null`,
    true), 'window.open');

  // Without allowpopups: null, no window, nothing asked.
  let handled = 0;
  plain.setWindowOpenHandler(() => { handled++; return { action: 'allow' }; });
  assert.strictEqual(await open(plain), false);
  assert.strictEqual(handled, 0);
  assert.strictEqual(BrowserWindow.getAllWindows().length, 1);

  // With it: the guest's handler is asked and the child window opens.
  const asked = [];
  allowed.setWindowOpenHandler((details) => {
    asked.push([details.url, details.frameName, details.features]);
    return { action: 'allow' };
  });
  const created = new Promise((resolve) =>
    allowed.once('did-create-window', (child, details) => resolve([child, details])));
  assert.strictEqual(await open(allowed), true);
  const [child, details] = await withTimeout(created, 'did-create-window');
  assert.deepStrictEqual(asked, [[popupUrl, 'pop', 'width=220,height=140']]);
  assert.strictEqual(details.url, popupUrl);
  assert.strictEqual(details.frameName, 'pop');
  await waitFor(() => child.webContents.getTitle() === 'popup', 'the popup loaded');
  assert.strictEqual(child.getContentSize()[0], 220);
  // The embedder with its two guests, and the popup drawn in its window.
  await expectPixels(win, 'webview-popups-embedder', [[10, 10], [100, 80], [280, 80]],
    [BLUE, RED, RED]);
  await expectPixels(child, 'webview-popups-popup', [[5, 100]], [GREEN]);
  // Not the embedder's: the popup is the guest's child.
  assert.strictEqual(child.webContents.opener && child.webContents.opener.url,
    allowed.mainFrame.url);
  // Denied by the guest's handler: null.
  allowed.setWindowOpenHandler(() => ({ action: 'deny' }));
  assert.strictEqual(await open(allowed, 'another'), false);
  child.destroy();

  // Focus moves into a guest and out again: its element hears of it.
  await inPage('window.seen.length = 0');
  win.focus();
  await waitFor(() => win.isFocused(), 'the window focused');
  allowed.focus();
  await waitFor(async () => (await inPage('window.seen')).includes('allowed:focus'),
    'the element told its guest has the focus');
  plain.focus();
  await waitFor(async () => {
    const seen = await inPage('window.seen');
    return seen.includes('allowed:blur') && seen.includes('plain:focus');
  }, 'the focus moved to the other guest');
  // The guests' own windows heard it too.
  assert.strictEqual(allowed.isFocused(), false);
  assert.strictEqual(plain.isFocused(), true);
});
