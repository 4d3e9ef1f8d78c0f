'use strict';

// A text field's datalist as the suggestion popup under it: typing shows
// the options holding what is typed, Down and Return take one, Escape
// closes the list, a click on the focused field shows them all, script
// changes show nothing. Read from the screen (the popup is a window of
// its own) on a display of its own.
const assert = require('node:assert');
const { execFileSync } = require('node:child_process');
const { BrowserWindow } = require('kestrune');
const { runWhenReady, waitFor, withTimeout } = require('../support/gui');

const xdotool = (...args) => execFileSync('xdotool', args.map(String)).toString();
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The screen's pixels (xwd of the root window).
function screen() {
  const xwd = execFileSync('xwd', ['-silent', '-root'], { maxBuffer: 64 << 20 });
  const field = (i) => xwd.readUInt32BE(i * 4);
  const [headerSize, , , , width, height] = [0, 1, 2, 3, 4, 5].map(field);
  const lineBytes = field(12);
  const data = headerSize + field(19) * 12;
  return {
    width, height,
    rgb(x, y) {
      const at = data + y * lineBytes + x * 4;
      return [xwd[at + 2], xwd[at + 1], xwd[at]];
    },
  };
}

// Dark (text) pixels in the band of `rows` rows of 24 px under the field,
// per row.
function rowInk(shot, field, rows) {
  const ink = [];
  for (let row = 0; row < rows; row++) {
    let count = 0;
    for (let y = field.bottom + 1 + row * 24; y < field.bottom + 1 + (row + 1) * 24; y++) {
      for (let x = field.left; x < field.left + 150; x++) {
        const [r, g, b] = shot.rgb(x, y);
        if (r < 90 && g < 90 && b < 90) count++;
      }
    }
    ink.push(count);
  }
  return ink;
}

runWhenReady(async () => {
  const win = new BrowserWindow({ x: 100, y: 100, width: 500, height: 400, show: true,
    autoHideMenuBar: true });
  const contents = win.webContents;
  const js = (code) => contents.executeJavaScript(code);
  try {
    await withTimeout(contents.loadURL(`data:text/html,<!doctype html><title>datalist</title>
      <style>body{margin:0;background:white}input{position:absolute;left:40px;top:40px;
      width:200px;height:24px;font:16px sans-serif}</style>
      <input id="f" list="fruits"><datalist id="fruits"><option value="Apple">
      <option value="Apricot"><option value="Banana" label="yellow"><option value="Cherry">
      <option value="Apple pie" disabled></datalist>
      <script>window.changes = []; document.getElementById('f').addEventListener('change',
        (e) => changes.push(e.target.value));</script>`), 'the page');
    await sleep(300);
    const content = win.getContentBounds();
    const rect = await js(`(() => { const r = document.getElementById('f').getBoundingClientRect();
      return [r.left, r.top, r.right, r.bottom]; })()`);
    const field = { left: Math.round(content.x + rect[0]), top: Math.round(content.y + rect[1]),
      bottom: Math.round(content.y + rect[3]) };
    const inkNow = (rows) => rowInk(screen(), field, rows);
    const click = () => xdotool('mousemove', field.left + 20, field.top + 10, 'click', 1);

    // The first click focuses the field: no list yet.
    click();
    await waitFor(async () => (await js('document.activeElement.id')) === 'f', 'the focus');
    await sleep(300);
    assert.deepStrictEqual(inkNow(2), [0, 0], 'no list on the first focus');

    // Typing "ap": Apple and Apricot, nothing in a third row.
    xdotool('type', '--delay', 50, 'ap');
    await waitFor(() => { const ink = inkNow(3); return ink[0] > 20 && ink[1] > 20 && ink[2] === 0; },
      'the two matching suggestions');

    // Down twice and Return take the second one; the list goes.
    xdotool('key', 'Down', 'Down', 'Return');
    await waitFor(async () => (await js('document.getElementById("f").value')) === 'Apricot',
      'the chosen suggestion');
    assert.deepStrictEqual(await js('changes'), ['Apricot']);
    await waitFor(() => inkNow(2).every((n) => n === 0), 'the list closed');

    // A value set by script shows nothing; a click on the focused field
    // shows every option matching its value (all of them when empty).
    await js(`document.getElementById('f').value = ''; 0`);
    await sleep(300);
    assert.deepStrictEqual(inkNow(2), [0, 0], 'nothing for a script');
    click();
    await waitFor(() => { const ink = inkNow(5); return ink.slice(0, 4).every((n) => n > 20) &&
      ink[4] === 0; }, 'the whole list (the disabled option left out)');

    // Escape closes it and the field keeps its value.
    xdotool('key', 'Escape');
    await waitFor(() => inkNow(4).every((n) => n === 0), 'the list closed by Escape');
    assert.strictEqual(await js('document.getElementById("f").value'), '');
  } finally {
    win.destroy();
  }
});
