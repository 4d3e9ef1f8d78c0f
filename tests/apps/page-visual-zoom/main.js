'use strict';

// The page's visual zoom from the main script and from the page's own
// webFrame: limits whose minimum is above 1 magnify the page at once (its
// top left part fills the window, as the window shows it), input lands on
// the magnified part, the layout stays, and limits back at 1 unzoom it. A
// touchpad pinch works within the same limits (its steps are covered by
// the engine's own tests: no pinch can be made on a virtual display).
const assert = require('node:assert');
const path = require('node:path');
const { BrowserWindow } = require('kestrune');
const { runWhenReady, withTimeout } = require('../support/gui');
const { expectPixels } = require('../support/pixels');

const kRed = [255, 0, 0], kGreen = [0, 160, 0], kBlue = [0, 0, 255], kBlack = [0, 0, 0];

runWhenReady(async () => {
  const win = new BrowserWindow({
    width: 400, height: 300, useContentSize: true, show: true, autoHideMenuBar: true,
    webPreferences: { nodeIntegration: true, contextIsolation: false },
  });
  const contents = win.webContents;
  try {
    await withTimeout(contents.loadFile(path.join(__dirname, 'quadrants.html')), 'the page');
    const js = (code) => contents.executeJavaScript(code);
    const viewport = () => js('[visualViewport.scale, visualViewport.offsetLeft, ' +
      'visualViewport.offsetTop, visualViewport.width, visualViewport.height, innerWidth]');
    // One point in each quadrant of the window.
    const points = [[100, 75], [300, 75], [100, 225], [300, 225]];
    await expectPixels(win, 'visual-zoom-unzoomed', points, [kRed, kGreen, kBlue, kBlack]);
    assert.deepStrictEqual(await viewport(), [1, 0, 0, 400, 300, 400]);

    // A minimum of 2: the red quarter fills the window; the layout is the
    // same (innerWidth), only the visual viewport is smaller.
    assert.strictEqual(await contents.setVisualZoomLevelLimits(2, 4), undefined);
    assert.deepStrictEqual(await viewport(), [2, 0, 0, 200, 150, 400]);
    await expectPixels(win, 'visual-zoom-magnified', points, [kRed, kRed, kRed, kRed]);

    // A click at the window's middle is at the page's (100, 75).
    contents.sendInputEvent({ type: 'mouseDown', x: 390, y: 290, button: 'left', clickCount: 1 });
    contents.sendInputEvent({ type: 'mouseUp', x: 390, y: 290, button: 'left', clickCount: 1 });
    contents.sendInputEvent({ type: 'mouseDown', x: 10, y: 10, button: 'left', clickCount: 1 });
    contents.sendInputEvent({ type: 'mouseUp', x: 10, y: 10, button: 'left', clickCount: 1 });
    assert.deepStrictEqual(await js('new Promise(requestAnimationFrame).then(() => pressed)'),
      ['red', 'red']);

    // The page's own webFrame: limits back at 1 unzoom it.
    await js('require("kestrune").webFrame.setVisualZoomLevelLimits(1, 1)');
    assert.deepStrictEqual(await viewport(), [1, 0, 0, 400, 300, 400]);
    await expectPixels(win, 'visual-zoom-restored', points, [kRed, kGreen, kBlue, kBlack]);
    contents.sendInputEvent({ type: 'mouseDown', x: 390, y: 290, button: 'left', clickCount: 1 });
    contents.sendInputEvent({ type: 'mouseUp', x: 390, y: 290, button: 'left', clickCount: 1 });
    assert.deepStrictEqual(await js('new Promise(requestAnimationFrame).then(() => pressed)'),
      ['red', 'red', 'black']);

    // Limits that are no numbers are refused by the engine, not taken.
    await js('require("kestrune").webFrame.setVisualZoomLevelLimits(3, 3)');
    await js('require("kestrune").webFrame.setVisualZoomLevelLimits(NaN, -2)');
    assert.deepStrictEqual(await viewport(), [3, 0, 0, 400 / 3, 100, 400]);

    // A new document starts at the limits' lowest scale.
    await contents.setVisualZoomLevelLimits(1, 3);
    await withTimeout(contents.loadFile(path.join(__dirname, 'quadrants.html')), 'the reload');
    assert.deepStrictEqual(await viewport(), [1, 0, 0, 400, 300, 400]);
  } finally {
    win.destroy();
  }
});
