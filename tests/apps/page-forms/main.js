'use strict';

// Form controls in a real window: drawn by the renderer in the desktop's
// theme, and used with the real mouse and keyboard (a checkbox, a select's
// list, a range's thumb), with the events the page hears.
const assert = require('node:assert');
const path = require('node:path');
const { BrowserWindow } = require('kestrune');
const { xdotool, waitFor, withTimeout, runWhenReady, sleep } = require('../support/gui');
const { grab } = require('../support/pixels');

async function main() {
  const win = new BrowserWindow({ show: false, x: 30, y: 30, width: 320, height: 240, useContentSize: true });
  win.removeMenu();
  await withTimeout(win.loadFile(path.join(__dirname, 'pages', 'form.html')), 'form.html loaded');
  win.show();
  await waitFor(() => win.isVisible(), 'the window shown');
  const frame = win.webContents.mainFrame;
  const js = async (code) => JSON.parse(await frame.executeJavaScript(`JSON.stringify(${code})`));
  const { x, y } = win.getContentBounds();
  const click = async (cx, cy) => {
    xdotool('mousemove', x + cx, y + cy);
    await sleep(50);
    xdotool('click', '1');
  };

  // The unchecked box is light; a click checks it, and it turns blue.
  await waitFor(() => {
    const [inside] = grab(win, 'forms-unchecked', [[30, 30]]);
    return inside[0] > 200 && inside[2] > 200;
  }, 'the unchecked box drawn');
  await click(30, 30);
  await waitFor(async () => (await js('box.checked')) === true, 'the box checked');
  await waitFor(() => {
    const [inside] = grab(win, 'forms-checked', [[24, 24]]);
    return inside[2] > 180 && inside[0] < 120;
  }, 'the checked box drawn blue');

  // The select opens its list below it; a click on the third item chooses it.
  const sel = await js('(() => { const r = sel.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })()');
  await click(sel[0] + 20, sel[1] + sel[3] / 2);
  const below = [sel[0] + 10, sel[1] + sel[3] + 5];
  await waitFor(() => {
    const [pixel] = grab(win, 'forms-select-open', [below]);
    return pixel[0] < 160;  // the highlighted first item
  }, 'the list drawn open');
  // The list's rows are a line of the select's font high, plus 6 pixels.
  const line = await js(`(() => {
    const probe = document.createElement('span');
    probe.style.font = getComputedStyle(sel).font;
    probe.textContent = 'Xg';
    document.body.append(probe);
    const height = probe.getBoundingClientRect().height;
    probe.remove();
    return height;
  })()`);
  await click(sel[0] + 20, sel[1] + sel[3] + 1 + (line + 6) * 2.5);
  await waitFor(async () => (await js('sel.value')) === 'gamma', 'gamma chosen');

  // The keyboard: space opens the list, up and Enter choose beta.
  xdotool('key', 'space');
  await sleep(100);
  xdotool('key', 'Up', 'Return');
  await waitFor(async () => (await js('sel.value')) === 'beta', 'beta chosen');

  // The range's thumb dragged to its end.
  const range = await js('(() => { const r = range.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })()');
  xdotool('mousemove', x + range[0] + range[2] / 2, y + range[1] + range[3] / 2);
  await sleep(50);
  xdotool('mousedown', '1');
  for (const fx of [0.7, 0.9, 1.2]) {
    xdotool('mousemove', x + range[0] + range[2] * fx, y + range[1] + range[3] / 2);
    await sleep(30);
  }
  xdotool('mouseup', '1');
  await waitFor(async () => (await js('range.value')) === '100', 'the range at its end');
  await waitFor(async () => (await js('log[log.length - 1]')) === 'change:range', 'change after the drag');

  const log = await js('log');
  assert.deepStrictEqual(log.slice(0, 6),
    ['input:box', 'change:box', 'input:sel', 'change:sel', 'input:sel', 'change:sel']);
  // The drag: input as the thumb moved, change once when it ended.
  const rest = log.slice(6);
  assert.ok(rest.length >= 2 && rest.slice(0, -1).every((e) => e === 'input:range'), JSON.stringify(log));
  win.destroy();
}

runWhenReady(main);
