'use strict';

// A date input's picker: a GTK calendar in a dialog modal to the window,
// opened by a click through the X server and driven by its keys; the day
// chosen there becomes the input's value with input and change, a
// cancelled picker changes nothing, and showPicker() needs the user's
// gesture and a mutable input.
const assert = require('node:assert');
const path = require('node:path');
const { openFocusedPage, windowShown, xdotool, waitFor, withTimeout, runWhenReady, sleep } = require('../support/gui');

const pickerShown = () => windowShown('Select a date');

runWhenReady(async () => {
  const { win, js } = await openFocusedPage(path.join(__dirname, 'page.html'), { x: 40, y: 40, width: 300, height: 120, useContentSize: true });

  // Without a gesture, or on a disabled or read-only input, showPicker refuses.
  assert.strictEqual(await js("attempt('day')"), 'NotAllowedError');
  assert.strictEqual(await js("attempt('off')"), 'InvalidStateError');
  assert.strictEqual(await js("attempt('fixed')"), 'InvalidStateError');
  assert.strictEqual(pickerShown(), false);

  const openByClick = async () => {
    const { x, y } = win.getContentBounds();
    xdotool('mousemove', x + 60, y + 25);
    await sleep(50);
    xdotool('click', '1');
    await waitFor(pickerShown, 'the date picker');
    await sleep(300);
  };

  // Given up: nothing changes.
  await openByClick();
  xdotool('key', 'Escape');
  await waitFor(() => !pickerShown(), 'the picker closed');
  await sleep(200);
  assert.deepStrictEqual(await js('[day.value, log]'), ['2024-03-15', []]);

  // The calendar starts at the input's day: the same day of the next
  // month (Ctrl+Right), then Select.
  await openByClick();
  xdotool('key', 'ctrl+Right');
  await sleep(100);
  xdotool('key', 'alt+s');
  await waitFor(() => js('log.length === 2'), 'the day chosen');
  assert.deepStrictEqual(await js('[day.value, log]'),
    ['2024-04-15', [['input', '2024-04-15'], ['change', '2024-04-15']]]);
  assert.strictEqual(pickerShown(), false);
  win.destroy();
});
