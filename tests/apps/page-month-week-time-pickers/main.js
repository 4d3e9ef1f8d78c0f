'use strict';

// The pickers of month, week and time inputs: dialogs modal to the window,
// opened by a click through the X server and driven by their keys; what is
// chosen becomes the input's value ("yyyy-mm", "yyyy-Www", "hh:mm") with
// input and change, and a cancelled picker changes nothing.
const assert = require('node:assert');
const path = require('node:path');
const { openFocusedPage, windowShown, xdotool, waitFor, withTimeout, runWhenReady, sleep } = require('../support/gui');

const shown = windowShown;

runWhenReady(async () => {
  const { win, js } = await openFocusedPage(path.join(__dirname, 'page.html'), { x: 40, y: 40, width: 500, height: 120, useContentSize: true });

  assert.strictEqual(await js("attempt('time')"), 'NotAllowedError', 'showPicker without a gesture');

  const open = async (left, title) => {
    const { x, y } = win.getContentBounds();
    xdotool('mousemove', x + left + 40, y + 25);
    await sleep(50);
    xdotool('click', '1');
    await waitFor(() => shown(title), title);
    await sleep(300);
  };
  const choose = async (keys, count) => {
    for (const key of keys) {
      if (key.startsWith('type:')) xdotool('type', '--delay', '30', key.slice(5));
      else xdotool('key', key);
      await sleep(100);
    }
    await waitFor(() => js(`log.length === ${count}`), 'the value chosen');
  };

  // [input's left, picker title, keys, value chosen]
  const rows = [
    // The calendar starts at the input's month: the next one, selected.
    [10, 'Select a month', ['ctrl+Right', 'alt+s'], '2024-04', 'month'],
    // At the Monday of week 10 (4 March): the same day a month on is in
    // week 14.
    [170, 'Select a week', ['ctrl+Right', 'alt+s'], '2024-W14', 'week'],
    // Hours, then minutes, typed over the input's time.
    [330, 'Select a time', ['ctrl+a', 'type:14', 'Tab', 'ctrl+a', 'type:05', 'alt+s'], '14:05', 'time'],
  ];
  let count = 0;
  for (const [left, title, keys, value, id] of rows) {
    // Given up first: nothing changes.
    const before = await js(`document.getElementById('${id}').value`);
    await open(left, title);
    xdotool('key', 'Escape');
    await waitFor(() => !shown(title), `${title} closed`);
    await sleep(200);
    assert.deepStrictEqual(await js(`[document.getElementById('${id}').value, log.length]`), [before, count], `${title} cancelled`);

    await open(left, title);
    count += 2;
    await choose(keys, count);
    assert.deepStrictEqual(await js('log.slice(-2)'), [['input', id, value], ['change', id, value]], title);
    assert.strictEqual(shown(title), false);
  }

  // A week whose Monday is in the year before (2026-W01 starts on 29
  // December 2025) comes back as the same week.
  await js("document.getElementById('week').value = '2026-W01'");
  await open(170, 'Select a week');
  xdotool('key', 'alt+s');
  await waitFor(() => !shown('Select a week'), 'the week picker closed');
  await sleep(200);
  assert.deepStrictEqual(await js("[document.getElementById('week').value, log.length]"), ['2026-W01', count]);
  win.destroy();
});
