'use strict';

// Elements in the SVG namespace have the SVG interfaces, from the parser
// and from createElementNS: animated lengths read from and written to
// their attributes, boxes, transforms and lengths along their outlines in
// user units, and a real chart library's pie and line drawn into inline
// SVG and painted.
const assert = require('node:assert');
const path = require('node:path');
const { BrowserWindow } = require('kestrune');
const { waitFor, withTimeout, runWhenReady } = require('../support/gui');
const { expectPixels } = require('../support/pixels');

// [case, what the page saw]: as WebKitGTK gives it, except where noted.
const expected = [
  ['interfaces', ['SVGSVGElement', 'SVGGElement', 'SVGRectElement', 'SVGCircleElement',
    'SVGEllipseElement', 'SVGLineElement', 'SVGPolylineElement', 'SVGPolygonElement',
    'SVGPathElement', 'SVGUseElement', 'SVGTextElement', 'SVGLinearGradientElement',
    'SVGSVGElement']],
  ['created', ['SVGSVGElement', 'SVGRectElement', 'SVGCircleElement', 'SVGPathElement',
    'SVGGElement', 'SVGLinearGradientElement', 'SVGRadialGradientElement', 'SVGStopElement',
    'SVGElement']],
  ['inheritance', [true, true, true, true, false]],
  ['owner', [true, null, true, true]],
  ['dataset and style', ['shapes', 'red']],
  ['lengths', [10, 30, 10, 30, '10']],
  ['length set', ['12', 10]],
  ['units', [8, 2]],
  ['percent', 200],
  ['viewBox', [0, 0, 400, 200, [0, 0, 0, 0]]],
  // A use element's box is in its own user units, its x and y included.
  ['bbox', [['rect', [10, 20, 30, 40]], ['circle', [90, 40, 20, 20]],
    ['ellipse', [30, 40, 40, 20]], ['line', [0, 0, 30, 40]], ['polyline', [0, 0, 10, 10]],
    ['path', [0, 0, 100, 50]], ['arc', [0, -50, 100, 50]], ['use', [15, 25, 30, 40]],
    ['group', [10, 20, 100, 40]], ['inner', [0, 0, 5, 5]]]],
  // Curves are measured flattened: near the exact lengths (2πr, πr).
  ['lengths along', [150, 50, 62.83, 157.08, 140]],
  ['point along', [100, 20, 100, 50]],
  ['ctm', [0.5, 0.5, 5, 10]],
  ['screen ctm', [0.5, 5, 10]],
  ['points', [5.5, 11]],
  // createSVGMatrix gives a DOMMatrix (which knows isIdentity).
  ['matrix and rect', [true, 0]],
  ['gradient', [1, 0.25, '#rect']],
  ['text length', true],
  // Path data is read up to its first error.
  ['bad path', [0, [10, 10, 0, 0]]],
  ['huge path', 200000],
  ['library chart', [3, [-80, -80, 160, 160], 204.59]],
];

// Numbers within 0.1 (outlines of curves are flattened), the rest equal.
function near(actual, wanted, what) {
  if (typeof wanted === 'number') {
    assert.ok(typeof actual === 'number' && Math.abs(actual - wanted) <= 0.1,
      `${what}: ${actual}, expected ${wanted}`);
  } else if (Array.isArray(wanted)) {
    assert.ok(Array.isArray(actual) && actual.length === wanted.length,
      `${what}: ${JSON.stringify(actual)}, expected ${JSON.stringify(wanted)}`);
    wanted.forEach((w, i) => near(actual[i], w, what));
  } else {
    assert.deepStrictEqual(actual, wanted, what);
  }
}

runWhenReady(async () => {
  const win = new BrowserWindow({ show: true, autoHideMenuBar: true, width: 400, height: 300 });
  await withTimeout(win.loadFile(path.join(__dirname, 'pages', 'svg.html')), 'page loaded');
  await waitFor(() => win.getTitle() === 'done', 'page run');
  const seen = await win.webContents.mainFrame.executeJavaScript('window.result');
  assert.deepStrictEqual(seen.map(([name]) => name), expected.map(([name]) => name));
  for (const [name, value] of expected) {
    near(seen.find(([n]) => n === name)[1], value, name);
  }
  // The pie's three slices, the line's corner and the page around them.
  await expectPixels(win, 'page-svg-chart', [[140, 60], [100, 150], [50, 60], [240, 63], [250, 180]],
    [[220, 40, 40], [40, 160, 40], [40, 40, 220], [0, 0, 0], [255, 255, 255]]);
  win.destroy();
});
