'use strict';

// Selecting a page's text with the real mouse (a drag, a double click on a
// word, a triple click on a paragraph, shift+click), seeing it painted
// selected, and copying it with Ctrl+C onto the desktop's clipboard.
const assert = require('node:assert');
const path = require('node:path');
const { BrowserWindow, clipboard } = require('kestrune');
const { xdotool, waitFor, withTimeout, runWhenReady, sleep } = require('../support/gui');

// Polls an async condition (waitFor takes only synchronous ones).
async function until(condition, what) {
  for (let i = 0; i < 300; i++) {
    if (await condition()) return;
    await sleep(50);
  }
  throw new Error(`timed out waiting for ${what}`);
}
const { expectPixels } = require('../support/pixels');

const HIGHLIGHT = [0xb4, 0xd5, 0xfe];
const WHITE = [255, 255, 255];

runWhenReady(async () => {
  const win = new BrowserWindow({ show: false, x: 30, y: 30, width: 500, height: 200, useContentSize: true });
  win.removeMenu();
  win.webContents.on('render-process-gone', (e, d) => console.log('GONE', JSON.stringify(d)));
  win.webContents.on('did-navigate', (e, u) => console.log('NAV', u));
  await withTimeout(win.loadFile(path.join(__dirname, 'pages', 'text.html')), 'text.html loaded');
  win.show();
  await waitFor(() => win.isVisible(), 'the window shown');
  win.focus();
  const frame = win.webContents.mainFrame;
  const js = (code) => withTimeout(frame.executeJavaScript(code), code.slice(0, 40));
  const { x, y } = win.getContentBounds();
  // Where text starts on its line: x of the end of a prefix, as the font
  // measures it; the middle of each line.
  const prefixes = ['alpha ', 'alpha bravo charlie', 'alpha bravo ch', 'alpha bravo ch', 'ec', 'echo fox', 'e'];
  const widths = await js(`(() => {
    const c = document.createElement('canvas').getContext('2d');
    c.font = "20px 'DejaVu Sans'";
    return ${JSON.stringify(prefixes)}.map((p) => Math.round(c.measureText(p).width));
  })()`);
  const X = (prefix) => 10 + widths[prefixes.indexOf(prefix)];
  const lines = await js(`[...document.querySelectorAll('p')].map((p) => {
    const r = p.getBoundingClientRect(); return Math.round(r.top + r.height / 2); })`);
  const [lineOne, lineTwo] = lines;
  const selected = () => js('String(getSelection())');

  // A drag from the start of "bravo" to the end of "charlie".
  xdotool('mousemove', x + X('alpha ') + 2, y + lineOne);
  await sleep(50);
  xdotool('mousedown', '1');
  for (const step of [20, 60, 100, X('alpha bravo charlie') - X('alpha ') - 2]) {
    xdotool('mousemove', x + X('alpha ') + step, y + lineOne);
    await sleep(30);
  }
  xdotool('mouseup', '1');
  await until(async () => (await selected()) === 'bravo charlie', 'the drag selected "bravo charlie"').catch(async (e) => { throw new Error(`${e.message}: ${JSON.stringify(await selected())}`); });
  await expectPixels(win, 'selection-drag', [[X('alpha ') + 8, lineOne], [X('alpha ') + 8, lineOne + 20]],
    [HIGHLIGHT, WHITE]);

  // Shift+click extends it into the second paragraph.
  xdotool('keydown', 'shift');
  xdotool('mousemove', x + X('e'), y + lineTwo);
  await sleep(50);
  xdotool('click', '1');
  xdotool('keyup', 'shift');
  await until(async () => (await selected()).startsWith('bravo charlie delta'), 'shift+click extended it');

  // A double click selects the word under it, a triple click its paragraph.
  const clickTimes = async (n, cx, cy) => {
    xdotool('mousemove', x + cx, y + cy);
    await sleep(50);
    xdotool('click', '--repeat', String(n), '--delay', '60', '1');
  };
  const gestures = [
    { clicks: 2, at: [X('alpha bravo ch'), lineOne], text: 'charlie' },
    { clicks: 2, at: [X('echo fox'), lineTwo], text: 'foxtrot' },
    { clicks: 3, at: [X('ec'), lineTwo], text: 'echo foxtrot golf' },
  ];
  for (const g of gestures) {
    await sleep(600);  // not part of the last gesture's clicks
    await clickTimes(g.clicks, ...g.at);
    await until(async () => (await selected()) === g.text, `${g.clicks} clicks selected "${g.text}"`);
  }

  // Ctrl+C copies the selection, after a copy event at its element; a
  // cancelled copy event keeps the clipboard as it was.
  clipboard.writeText('before');
  xdotool('key', 'ctrl+c');
  await waitFor(() => clipboard.readText() === 'echo foxtrot golf', 'the copy on the clipboard');
  await js('getSelection().selectAllChildren(document.getElementById("one")); window.refuseCopy = true');
  xdotool('key', 'ctrl+c');
  await until(async () => (await js('copies.length')) === 2, 'the second copy event');
  await sleep(200);
  assert.strictEqual(clipboard.readText(), 'echo foxtrot golf');
  assert.deepStrictEqual(await js('copies'), ['P', 'P']);

  // A press in the empty page below the text leaves a caret at the
  // nearest text, and no highlight.
  await js('getSelection().selectAllChildren(document.getElementById("one"))');
  await sleep(600);
  xdotool('mousemove', x + 450, y + 180);
  await sleep(50);
  xdotool('click', '1');
  await until(async () => (await js('getSelection().type')) === 'Caret', 'a caret');
  await expectPixels(win, 'selection-gone', [[X('alpha ') + 8, lineOne]], [WHITE]);
  win.destroy();
});
