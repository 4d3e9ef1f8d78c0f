'use strict';

// A colour input's picker: GTK's colour chooser, modal to the window,
// opened by a click through the X server; the colour chosen there becomes
// the input's value with input and change, a cancelled chooser changes
// nothing, and showPicker() needs the user's gesture and a mutable input.
const assert = require('node:assert');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { openFocusedPage, windowShown, xdotool, waitFor, withTimeout, runWhenReady, sleep } = require('../support/gui');

const chooserShown = () => windowShown('Select a colour');

runWhenReady(async () => {
  const { win, js } = await openFocusedPage(path.join(__dirname, 'page.html'), { x: 40, y: 40, width: 300, height: 120, useContentSize: true });

  // Without a gesture, or on a disabled input, showPicker refuses.
  assert.strictEqual(await js("attempt('colour')"), 'NotAllowedError');
  assert.strictEqual(await js("attempt('off')"), 'InvalidStateError');
  assert.strictEqual(chooserShown(), false);

  const openByClick = async () => {
    const { x, y } = win.getContentBounds();
    xdotool('mousemove', x + 40, y + 30);
    await sleep(50);
    xdotool('click', '1');
    await waitFor(chooserShown, 'the colour chooser');
    await sleep(300);
  };

  // Given up: nothing changes.
  await openByClick();
  xdotool('key', 'Escape');
  await waitFor(() => !chooserShown(), 'the chooser closed');
  await sleep(200);
  assert.deepStrictEqual(await js('[colour.value, log]'), ['#3465a4', []]);

  // A red of the palette clicked, then Select.
  await openByClick();
  const id = execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^Select a colour$']).toString().trim().split('\n')[0];
  // Points in the dialog: a swatch of the red column, and its Select.
  xdotool('mousemove', '--window', id, 244, 97);
  xdotool('click', '1');
  await sleep(200);
  xdotool('mousemove', '--window', id, 438, 277);
  xdotool('click', '1');
  await waitFor(() => js('log.length === 2'), 'the colour chosen');
  const [value, log] = await js('[colour.value, log]');
  assert.match(value, /^#[0-9a-f]{6}$/);
  const [r, g, b] = [1, 3, 5].map((i) => parseInt(value.slice(i, i + 2), 16));
  assert.ok(r > 150 && g < 100 && b < 100, `a red: ${value}`);
  assert.deepStrictEqual(log, [['input', value], ['change', value]]);
  assert.strictEqual(chooserShown(), false);
  win.destroy();
});
