'use strict';

// A frameless window is moved by dragging the page's app-region areas
// (-webkit-app-region and app-region): drag areas move it, no-drag holes
// in them and other parts of the page do not, nor do areas of a child
// frame; an area the page takes away no longer drags. A renderer that
// forges regions (too many, far off or huge) ends alone.
const assert = require('node:assert');
const path = require('node:path');
const { BrowserWindow } = require('kestrune');
const { xdotool, sleep, waitFor, withTimeout, nextEvent, runWhenReadyOnPrivateX } =
  require('../support/gui');
const { rendererForgeryPath } = require('../support/renderer-forgery');
const { grab } = require('../support/pixels');

runWhenReadyOnPrivateX(__dirname, async () => {
  const win = new BrowserWindow({ frame: false, x: 100, y: 80, width: 320, height: 200,
    show: false });
  const contents = win.webContents;
  await withTimeout(contents.loadFile(path.join(__dirname, 'pages', 'page.html')),
    'the page');
  win.show();
  await waitFor(() => win.isVisible(), 'the window shown');
  // A drag begun in a window the window manager has not activated yet may
  // be taken for its activation.
  win.focus();
  await waitFor(() => win.isFocused(), 'the window focused');
  // Two frames run: the regions of the laid-out page went to the browser.
  await contents.executeJavaScript(
    'new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)))');
  await sleep(300);
  grab(win, 'draggable-regions-page', []);

  // Drags from (x, y) of the content by (dx, dy); answers how far the
  // window moved.
  const drag = async (x, y, dx, dy) => {
    const start = win.getBounds();
    const content = win.getContentBounds();
    const sx = content.x + x;
    const sy = content.y + y;
    xdotool('mousemove', sx, sy);
    await sleep(100);
    xdotool('mousedown', '1');
    await sleep(100);
    for (let i = 1; i <= 5; i++) {
      xdotool('mousemove', sx + Math.round(dx * i / 5), sy + Math.round(dy * i / 5));
      await sleep(40);
    }
    xdotool('mouseup', '1');
    // The window manager moves the window in its own time: wait until the
    // window has stood still for a while (a loaded machine is slow).
    let end = win.getBounds();
    for (let still = 0, waited = 0; still < 3 && waited < 5000; waited += 150) {
      await sleep(150);
      const now = win.getBounds();
      still = now.x === end.x && now.y === end.y ? still + 1 : 0;
      end = now;
    }
    return [end.x - start.x, end.y - start.y];
  };
  const moved = async (x, y) => {
    const [dx, dy] = await drag(x, y, 70, 50);
    return Math.abs(dx - 70) <= 4 && Math.abs(dy - 50) <= 4;
  };
  const still = async (x, y) => {
    const [dx, dy] = await drag(x, y, 70, 50);
    return dx === 0 && dy === 0;
  };

  assert.ok(await moved(30, 20), 'dragging the header moves the window');
  assert.ok(await moved(20, 120), 'an app-region: drag area moves it');
  assert.ok(await still(230, 20), 'the no-drag button is a hole in the header');
  // ... and takes clicks as a page's button does.
  const before = win.getBounds();
  const content = win.getContentBounds();
  xdotool('mousemove', content.x + 230, content.y + 20);
  await sleep(100);
  xdotool('click', '1');
  await waitFor(async () => await contents.executeJavaScript('clicks') === 1,
    'the button clicked');
  assert.deepStrictEqual(win.getBounds(), before);
  assert.ok(await still(100, 150), 'the rest of the page does not drag');
  assert.ok(await still(190, 120), "a child frame's area does not drag");

  // The page takes its header's area away.
  await contents.executeJavaScript('document.getElementById("bar").className = "off"');
  await sleep(300);
  assert.ok(await still(30, 20), 'the header no longer drags');

  // Forged regions end the renderer that sends them, and only it.
  for (const [what, args] of [
    ['too many', [5000, 0, 0, 10, 10]],
    ['one far off to the left', [1, -2000000000, 0, 10, 10]],
    ['a huge one', [1, 2000000000, 0, 2000000000, 10]],
  ]) {
    const hostile = new BrowserWindow({ frame: false, show: false,
      webPreferences: { nodeIntegration: true, contextIsolation: false, sandbox: false } });
    await withTimeout(hostile.loadFile(path.join(__dirname, 'pages', 'page.html')),
      'the hostile page');
    const gone = nextEvent(hostile.webContents, 'render-process-gone');
    hostile.webContents.mainFrame.executeJavaScript(
      `require(${JSON.stringify(rendererForgeryPath)}).sendDraggableRegions(${args})`)
      .catch(() => {});
    const [, details] = await withTimeout(gone, `the renderer forging ${what}`);
    assert.strictEqual(details.reason, 'killed', what);
    hostile.destroy();
  }
  assert.strictEqual(contents.isCrashed(), false);
});
