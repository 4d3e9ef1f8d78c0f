'use strict';

// An offscreen page's datalist suggestions are in its frames, under the
// field: the rows painted there, and a click on one fills the field. A
// datalist longer than any list the renderer sends (600 options, labels
// of 2000 characters) is cut to it, not refused.
const assert = require('node:assert');
const { BrowserWindow } = require('kestrune');
const { withTimeout, runWhenReady } = require('../support/gui');

// Pixels of the band of row `row` under a field whose bottom is `bottom`
// that are dark (text), in x from `left` to `right`, in a native image
// (its bitmap is B, G, R, A).
function inkOfRow(image, left, right, bottom, row) {
  const { width } = image.getSize();
  const bitmap = image.toBitmap();
  let ink = 0;
  for (let y = bottom + 2 + row * 24; y < bottom + (row + 1) * 24; y++) {
    for (let x = left + 9; x < right - 2; x++) {
      const i = (y * width + x) * 4;
      if (bitmap[i] < 110 && bitmap[i + 1] < 110 && bitmap[i + 2] < 110) ink++;
    }
  }
  return ink;
}

// Resolves with the image of the first "paint" for which `accept` holds.
function paintWhere(contents, accept, what) {
  return withTimeout(new Promise((resolve) => {
    const listener = (event, rect, image) => {
      if (!accept(image)) return;
      contents.removeListener('paint', listener);
      resolve(image);
    };
    contents.on('paint', listener);
  }), what);
}

runWhenReady(async () => {
  const win = new BrowserWindow({ show: false, width: 320, height: 240,
    webPreferences: { offscreen: true } });
  const contents = win.webContents;
  try {
    await withTimeout(contents.loadURL(`data:text/html,<!doctype html>
      <style>body{margin:0;background:white}input{position:absolute;left:20px;top:20px;
      width:200px;height:24px;font:16px sans-serif}</style>
      <input id="f" list="l"><datalist id="l"><option value="Apple"><option value="Apricot">
      <option value="Banana"></datalist>`), 'the page');
    const [left, right, bottom] = await contents.executeJavaScript(`(() => {
      const f = document.getElementById('f'); f.focus();
      const r = f.getBoundingClientRect(); return [r.left, r.right, r.bottom]; })()`);
    const rows = (image) => [0, 1, 2, 3].map((row) => inkOfRow(image, left, right, bottom, row));

    // A click on the focused field: the three rows in the frame.
    const opened = paintWhere(contents, (image) => {
      const ink = rows(image);
      return ink.slice(0, 3).every((n) => n > 10) && ink[3] === 0;
    }, 'a frame with the three suggestions');
    const click = (x, y) => {
      contents.sendInputEvent({ type: 'mouseDown', x, y, button: 'left', clickCount: 1 });
      contents.sendInputEvent({ type: 'mouseUp', x, y, button: 'left', clickCount: 1 });
    };
    click(left + 20, bottom - 10);
    require('node:fs').writeFileSync(require('node:path').join(
      process.env.KESTRUNE_TEST_TMP || require('node:os').tmpdir(), 'datalist-offscreen.png'),
    (await opened).toPNG());

    // A click on the second row takes it, and the rows go from the frames.
    const closed = paintWhere(contents, (image) => rows(image).every((n) => n === 0),
      'a frame without the suggestions');
    contents.sendInputEvent({ type: 'mouseMove', x: left + 20, y: bottom + 24 + 12 });
    click(left + 20, bottom + 24 + 12);
    await closed;
    assert.strictEqual(await contents.executeJavaScript('document.getElementById("f").value'),
      'Apricot');

    let ended = false;
    contents.once('render-process-gone', () => { ended = true; });
    await contents.executeJavaScript(`(() => {
      const list = document.getElementById('l');
      list.replaceChildren();
      for (let i = 0; i < 600; i++) {
        list.append(Object.assign(document.createElement('option'),
          { value: 'Item ' + i, label: 'x'.repeat(2000) }));
      }
      const f = document.getElementById('f'); f.value = ''; f.blur(); f.focus(); })()`);
    const long = paintWhere(contents, (image) => rows(image).every((n) => n > 10),
      'a frame with the long list');
    click(left + 20, bottom - 10);
    await long;
    assert.strictEqual(await contents.executeJavaScript('1 + 1'), 2);
    assert.strictEqual(ended, false, 'the renderer ended for a long datalist');
  } finally {
    win.destroy();
  }
});
