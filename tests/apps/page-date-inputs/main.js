'use strict';

// Date and time inputs as the HTML standard has them: which values they
// keep, the numbers and Dates they stand for (valueAsNumber, valueAsDate,
// both ways), and min, max and step in their own units.
const assert = require('node:assert');
const path = require('node:path');
const { BrowserWindow } = require('kestrune');
const { runWhenReady, withTimeout, waitFor } = require('../support/gui');

runWhenReady(async () => {
  const win = new BrowserWindow({ show: false });
  await withTimeout(win.loadFile(path.join(__dirname, 'page.html')), 'page loaded');
  await waitFor(() => win.getTitle() === 'ready', 'page ready');
  const js = (code) => win.webContents.executeJavaScript(code);
  // [type, value set, value kept, valueAsNumber, valueAsDate,
  //  rangeUnderflow, rangeOverflow, stepMismatch, checkValidity()].
  assert.deepStrictEqual(await js('results'), [
    ['date', '2024-02-29', '2024-02-29', 1709164800000, '2024-02-29T00:00:00.000Z', false, false, false, true],
    ['date', '2023-02-29', '', 'NaN', null, false, false, false, true],
    ['date', '2024-01-05', '2024-01-05', 1704412800000, '2024-01-05T00:00:00.000Z', true, false, false, false],
    ['date', '2024-01-20', '2024-01-20', 1705708800000, '2024-01-20T00:00:00.000Z', false, true, false, false],
    ['date', '2024-01-09', '2024-01-09', 1704758400000, '2024-01-09T00:00:00.000Z', false, false, true, false],
    ['month', '2024-03', '2024-03', 650, '2024-03-01T00:00:00.000Z', false, false, false, true],
    ['week', '2020-W53', '2020-W53', 1609113600000, '2020-12-28T00:00:00.000Z', false, false, false, true],
    ['week', '2021-W53', '', 'NaN', null, false, false, false, true],
    // The step of a time is a minute unless it says otherwise.
    ['time', '12:30:05.5', '12:30:05.5', 45005500, '1970-01-01T12:30:05.500Z', false, false, true, false],
    ['time', '12:20', '12:20', 44400000, '1970-01-01T12:20:00.000Z', false, false, true, false],
    ['time', '25:00', '', 'NaN', null, false, false, false, true],
    ['datetime-local', '2024-05-06 07:08:00', '2024-05-06T07:08', 1714979280000, null, false, false, false, true],
    ['datetime-local', '2024-05-06T07:08', '2024-05-06T07:08', 1714979280000, null, true, false, false, false],
    ['text', '2024-01-01', '2024-01-01', 'NaN', null, false, false, false, true],
  ]);
  assert.deepStrictEqual(await js('setBack'), ['1970-01-04', '13:45', '2024-07', 'InvalidStateError']);
  win.destroy();
});
