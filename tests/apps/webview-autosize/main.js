'use strict';

// An autosized <webview> takes the size its guest's document would like,
// kept within its minimum and maximum, and follows the guest's changes.
const assert = require('node:assert');
const path = require('node:path');
const { BrowserWindow } = require('kestrune');
const { waitFor, nextEvent, withTimeout, runWhenReady } = require('../support/gui');
const { expectPixels } = require('../support/pixels');

const BLUE = [51, 102, 204];
const RED = [204, 0, 0];
const WHITE = [255, 255, 255];

runWhenReady(async () => {
  const win = new BrowserWindow({ x: 60, y: 60, width: 400, height: 300, useContentSize: true,
    webPreferences: { webviewTag: true } });
  win.removeMenu();
  const attached = nextEvent(win.webContents, 'did-attach-webview');
  await win.loadFile(path.join(__dirname, 'embedder.html'));
  const [, guest] = await withTimeout(attached, 'did-attach-webview');
  const box = () => win.webContents.executeJavaScript(`(() => {
    const r = document.getElementById('wv').getBoundingClientRect();
    return [r.width, r.height];
  })()`);

  // The guest's content height, within the bounds; its width is never
  // below what it is shown at, so the maximum here.
  for (const [name, boxHeight, expected] of [
    ['the content fits', 120, [250, 120]],
    ['the content is taller than the maximum', 400, [250, 200]],
    ['the content is shorter than the minimum', 10, [250, 50]],
  ]) {
    await guest.executeJavaScript(`document.getElementById('box').style.height = '${boxHeight}px'; 1`);
    await waitFor(async () => JSON.stringify(await box()) === JSON.stringify(expected),
      `${name}: ${JSON.stringify(expected)}`);
    const resizes = await win.webContents.executeJavaScript('window.resizes');
    assert.deepStrictEqual(resizes[resizes.length - 1], expected, name);
  }

  // Drawn at its new size: the guest's box, the guest's page beside it,
  // the embedder below.
  await guest.executeJavaScript(`document.getElementById('box').style.height = '120px'; 1`);
  await waitFor(async () => (await box())[1] === 120, 'back to the content height');
  await expectPixels(win, 'webview-autosize', [[10, 10], [200, 60], [10, 140], [300, 60]],
    [RED, WHITE, BLUE, BLUE]);

  // Without autosize the element keeps its own size.
  await win.webContents.executeJavaScript(`(() => {
    const wv = document.getElementById('wv');
    wv.removeAttribute('autosize');
    return 1;
  })()`);
  await guest.executeJavaScript(`document.getElementById('box').style.height = '30px'; 1`);
  await new Promise((resolve) => setTimeout(resolve, 300));
  assert.deepStrictEqual(await box(), [250, 120]);
});
