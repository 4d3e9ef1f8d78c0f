'use strict';

// A page styled with a real, unmodified CSS framework (its flex rows and
// columns, flex utilities, grid display utility and sticky helper) shown
// in a window: the boxes at named places are where a browser puts them.
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { BrowserWindow } = require('kestrune');
const { runWhenReady, withTimeout } = require('../support/gui');

const page = path.join(__dirname, 'pages', 'bootstrap.html');
const sheet = path.join(__dirname, '..', '..', 'fixtures', 'web', 'node_modules',
  'bootstrap', 'dist', 'css', 'bootstrap.min.css');

// Border boxes as a browser lays the page out at 800px (rounded).
const kExpected = {
  row: [0, 0, 800, 80],
  col4: [0, 0, 267, 40],
  col8: [267, 0, 533, 40],
  col6a: [0, 40, 400, 40],
  col3: [400, 40, 200, 40],
  colauto: [600, 40, 200, 40],
  bar: [0, 80, 800, 60],
  left: [0, 95, 100, 30],
  right: [650, 95, 150, 30],
  grid: [0, 140, 800, 76],
  g1: [0, 140, 256, 30],
  g2: [272, 140, 256, 30],
  g3: [544, 140, 256, 30],
  g4: [0, 186, 256, 30],
};

runWhenReady(async () => {
  assert.ok(fs.existsSync(sheet), `${sheet} is installed by tools/setup`);
  const win = new BrowserWindow({ width: 800, height: 600, show: true });
  await withTimeout(win.loadURL(pathToFileURL(page).href), 'the page');
  const boxes = await withTimeout(win.webContents.mainFrame.executeJavaScript(`
    (() => {
      const out = {};
      for (const el of document.querySelectorAll('[id]')) {
        const r = el.getBoundingClientRect();
        out[el.id] = [r.x, r.y, r.width, r.height].map(Math.round);
      }
      return out;
    })()`), 'the boxes');
  const position = await withTimeout(win.webContents.mainFrame.executeJavaScript(
    'getComputedStyle(document.getElementById("grid")).position'), 'the style');
  assert.strictEqual(position, 'sticky');
  for (const [id, expected] of Object.entries(kExpected)) {
    const got = boxes[id];
    assert.ok(got, `#${id} is laid out`);
    for (let i = 0; i < 4; i++) {
      // A pixel off for the thirds a browser keeps as fractions.
      assert.ok(Math.abs(got[i] - expected[i]) <= 1,
        `#${id}: ${JSON.stringify(got)} instead of ${JSON.stringify(expected)}`);
    }
  }
  win.destroy();
});
