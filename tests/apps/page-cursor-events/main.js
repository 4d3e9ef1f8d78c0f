'use strict';

// The `cursor` style of what the pointer is over becomes "cursor-changed":
// keywords by their cursor names, links by the hand, url() images that
// load (and are small enough) as custom cursors with their image, scale,
// size and hotspot, and the keyword after them when they do not. A
// renderer that forges a cursor image no page can draw ends alone.
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { BrowserWindow } = require('kestrune');
const { xdotool, sleep, waitFor, withTimeout, nextEvent, runWhenReadyOnPrivateX } =
  require('../support/gui');
const { rendererForgeryPath } = require('../support/renderer-forgery');
const png = require('../support/png');

const boxes = [
  // [id, style, expected arguments of "cursor-changed"]
  ['hand', 'cursor: pointer', ['hand']],
  ['text', 'cursor: text', ['text']],
  ['cross', 'cursor: crosshair', ['crosshair']],
  ['wait', 'cursor: wait', ['wait']],
  ['resize', 'cursor: nwse-resize', ['nwse-resize']],
  ['grab', 'cursor: grab', ['grab']],
  ['none', 'cursor: none', ['none']],
  ['plain', '', ['pointer']],
  ['big', 'cursor: url(big.png), move', ['move']],
  ['broken', 'cursor: url(missing.png), not-allowed', ['not-allowed']],
  ['custom', 'cursor: url(small.png) 3 5, auto', ['custom']],
];

runWhenReadyOnPrivateX(__dirname, async () => {
  const dir = fs.mkdtempSync(path.join(process.env.KESTRUNE_TEST_TMP || '/tmp', 'cursor-'));
  fs.writeFileSync(path.join(dir, 'small.png'),
    png.encode(12, 10, (x) => (x < 6 ? [255, 0, 0, 255] : [0, 0, 255, 255])));
  fs.writeFileSync(path.join(dir, 'big.png'), png.encode(200, 200, () => [0, 255, 0, 255]));
  const html = `<!doctype html><style>body { margin: 0 }
    div { width: 40px; height: 30px; margin: 0 0 4px 0 }</style>
    ${boxes.map(([id, style]) => `<div id="${id}" style="${style}"></div>`).join('')}
    <a id="link" href="#x" style="display:block;width:40px;height:30px">link</a>
    <img src="small.png" style="display:none"><img src="big.png" style="display:none">`;
  fs.writeFileSync(path.join(dir, 'page.html'), html);

  const win = new BrowserWindow({ x: 40, y: 40, width: 200, height: 560, useContentSize: true,
    show: false });
  win.removeMenu();
  const contents = win.webContents;
  await withTimeout(contents.loadFile(path.join(dir, 'page.html')), 'the page');
  await withTimeout(contents.executeJavaScript(`Promise.all([...document.images].map(
    (i) => i.complete ? 0 : new Promise((r) => { i.onload = i.onerror = r; })))`), 'the images');
  win.show();
  await waitFor(() => win.isVisible(), 'the window shown');
  await sleep(300);

  const seen = [];
  contents.on('cursor-changed', (event, ...args) => seen.push(args));
  const hover = async (id) => {
    const { x, y } = win.getContentBounds();
    const r = await contents.executeJavaScript(`(() => {
      const r = document.getElementById('${id}').getBoundingClientRect();
      return [r.left + 10, r.top + 10]; })()`);
    seen.length = 0;
    xdotool('mousemove', Math.round(x + r[0]), Math.round(y + r[1]));
  };

  for (const [id, , expected] of [...boxes, ['link', '', ['hand']]]) {
    // From a box of another cursor, so that each is a change.
    await hover(id === 'cross' ? 'text' : 'cross');
    await sleep(100);
    await hover(id);
    await waitFor(() => seen.length > 0 && seen[seen.length - 1][0] === expected[0],
      `the cursor over ${id} (saw ${JSON.stringify(seen.map((a) => a[0]))})`);
    const args = seen[seen.length - 1];
    if (expected[0] !== 'custom') {
      assert.strictEqual(args.length, 1, id);
      continue;
    }
    const [, image, scale, size, hotspot] = args;
    assert.strictEqual(scale, 1);
    assert.deepStrictEqual(size, { width: 12, height: 10 });
    assert.deepStrictEqual(hotspot, { x: 3, y: 5 });
    assert.deepStrictEqual(image.getSize(), { width: 12, height: 10 });
    // BGRA: red on the left, blue on the right.
    const bitmap = image.toBitmap();
    assert.deepStrictEqual([...bitmap.subarray(0, 4)], [0, 0, 255, 255]);
    assert.deepStrictEqual([...bitmap.subarray(11 * 4, 12 * 4)], [255, 0, 0, 255]);
  }

  // Forged images end the renderer that sends them, and only it.
  for (const [what, args] of [
    ['a huge image', [4096, 4096, 16]],
    ['too few bytes', [16, 16, 10]],
  ]) {
    const hostile = new BrowserWindow({ show: false,
      webPreferences: { nodeIntegration: true, contextIsolation: false, sandbox: false } });
    await withTimeout(hostile.loadURL('data:text/html,<p>x'), 'the hostile page');
    const gone = nextEvent(hostile.webContents, 'render-process-gone');
    hostile.webContents.mainFrame.executeJavaScript(
      `require(${JSON.stringify(rendererForgeryPath)}).sendCursor(${args})`).catch(() => {});
    const [, details] = await withTimeout(gone, `the renderer forging ${what}`);
    assert.strictEqual(details.reason, 'killed', what);
    hostile.destroy();
  }
  assert.strictEqual(contents.isCrashed(), false);
});
