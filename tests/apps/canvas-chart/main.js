'use strict';

// A bar chart drawn by a real, unmodified canvas chart library (installed
// by tools/setup), in a window: each bar where the library laid it out, in
// its colour, both in the canvas's pixels and on the screen. And a page's
// <img> drawn on a canvas.
const assert = require('node:assert');
const path = require('node:path');
const { BrowserWindow } = require('kestrune');
const { waitFor, withTimeout, runWhenReady } = require('../support/gui');
const { expectPixels } = require('../support/pixels');

const COLOURS = [[0xcc, 0x33, 0x22], [0x22, 0xaa, 0x44], [0x22, 0x55, 0xcc], [0xee, 0x88, 0x00]];
const WHITE = [255, 255, 255];

async function chart() {
  const win = new BrowserWindow({ show: false, x: 40, y: 40, width: 480, height: 300, useContentSize: true });
  win.removeMenu();
  win.once('ready-to-show', () => win.show());
  await withTimeout(win.loadFile(path.join(__dirname, 'pages', 'chart.html')), 'chart.html loaded');
  await waitFor(() => win.getTitle() === 'drawn', 'the chart drawn');
  const frame = win.webContents.mainFrame;
  const bars = JSON.parse(await frame.executeJavaScript('JSON.stringify(window.bars)'));
  assert.strictEqual(bars.length, 4);
  // Taller values, taller bars, all standing on one base line.
  const heights = bars.map((bar) => bar.base - bar.top);
  assert.ok(heights[1] > heights[3] && heights[3] > heights[0] && heights[0] > heights[2], JSON.stringify(heights));
  assert.ok(bars.every((bar) => bar.base === bars[0].base), JSON.stringify(bars));

  // The canvas's own pixels at the bars and just above them.
  const pixels = JSON.parse(await frame.executeJavaScript(`JSON.stringify(window.bars.map((bar) => {
    const ctx = document.getElementById('chart').getContext('2d');
    const at = (x, y) => Array.from(ctx.getImageData(x, y, 1, 1).data.slice(0, 4));
    return [at(bar.x, bar.mid), at(bar.x, bar.above)];
  }))`));
  pixels.forEach(([mid, above], i) => {
    assert.deepStrictEqual(mid, [...COLOURS[i], 255], `bar ${i} at its middle`);
    // Above a bar: the transparent canvas, or a grid line's grey.
    assert.ok(above[3] === 0 || (above[0] === above[1] && above[1] === above[2]), `above bar ${i}: ${above}`);
  });

  // And on the screen.
  await waitFor(() => win.isVisible(), 'the window shown');
  await expectPixels(win, 'chart',
    bars.map((bar) => [bar.x, bar.mid]).concat([[bars[2].x, bars[2].above - 20]]),
    COLOURS.concat([WHITE]));
  win.destroy();
}

async function image() {
  const win = new BrowserWindow({ show: false, width: 200, height: 100 });
  await withTimeout(win.loadFile(path.join(__dirname, 'pages', 'image.html')), 'image.html loaded');
  await waitFor(() => win.getTitle() === 'drawn', 'the image drawn');
  const seen = JSON.parse(await win.webContents.mainFrame.executeJavaScript(`JSON.stringify(
    [[10, 10], [30, 10], [10, 30], [30, 30], [60, 0], [61, 0], [62, 0], [60, 1]].map(([x, y]) =>
      Array.from(document.getElementById('canvas').getContext('2d').getImageData(x, y, 1, 1).data.slice(0, 3))))`));
  const [R, B] = [COLOURS[0], COLOURS[2]];
  assert.deepStrictEqual(seen, [R, B, B, R, R, B, R, B]);
  win.destroy();
}

async function main() {
  await chart();
  await image();
}

runWhenReady(main);
