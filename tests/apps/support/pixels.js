'use strict';

// What windows show, for the tests that look at it: points of a window's
// content area read from the screen (and saved as PNG files for people to
// look at), compared with expected colours.
const assert = require('node:assert');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { waitFor } = require('./gui');

const GRAB = path.join(__dirname, 'grab.py');
const shots = process.env.KESTRUNE_TEST_TMP || require('node:os').tmpdir();

// The [r, g, b] of `points` (content coordinates) of `win`'s content area;
// the area is saved as `name`.png.
function grab(win, name, points) {
  const { x, y, width, height } = win.getContentBounds();
  const out = execFileSync(GRAB, [path.join(shots, `${name}.png`),
    x, y, width, height, ...points.map(([px, py]) => `${px},${py}`)].map(String));
  return JSON.parse(out.toString());
}

// Saves a rectangle of the screen as `name`.png.
function grabScreen(name, x, y, width, height) {
  execFileSync(GRAB, [path.join(shots, `${name}.png`), x, y, width, height].map(String));
}

const near = (actual, expected) =>
  actual.every((channel, i) => Math.abs(channel - expected[i]) <= 8);

// Polls until the content shows `expected` at every point.
async function expectPixels(win, name, points, expected) {
  let seen = [];
  try {
    await waitFor(() => {
      seen = grab(win, name, points);
      return seen.every((pixel, i) => near(pixel, expected[i]));
    }, name);
  } catch {
    assert.fail(`${name}: saw ${JSON.stringify(seen)}, expected ${JSON.stringify(expected)}`);
  }
}

module.exports = { grab, grabScreen, expectPixels };
