'use strict';

// The image of a drag in a page follows the pointer, seen through: the
// dragged element held where it was pressed, or the element and offset
// setDragImage named; it goes when the drag ends.
const assert = require('node:assert');
const path = require('node:path');
const { openFocusedPage, xdotool, waitFor, withTimeout, runWhenReady, sleep } = require('../support/gui');
const { expectPixels } = require('../support/pixels');

const white = [255, 255, 255];
// Red and blue at 0.6 over white.
const paleRed = [255, 102, 102];
const paleBlue = [102, 102, 255];

runWhenReady(async () => {
  const { win, js } = await openFocusedPage(path.join(__dirname, 'page.html'), { x: 40, y: 40, width: 400, height: 200, useContentSize: true });

  // [what, setDragImage used, points, colours while the pointer is at 230,120]
  const rows = [
    // Pressed 20,20 into the 60x60 source: its picture covers 210..270 x
    // 100..160.
    ['the dragged element', false, [[240, 130], [268, 158], [275, 130], [30, 30]],
      [paleRed, paleRed, white, [255, 0, 0]]],
    // The 40x40 element with the pointer 5,5 into it: 225..265 x 115..155.
    ['the image setDragImage named', true, [[240, 130], [268, 158], [222, 130], [30, 30]],
      [paleBlue, white, white, [255, 0, 0]]],
  ];
  for (const [what, custom, points, colours] of rows) {
    await js(`window.custom = ${custom}; window.ends = 0`);
    const { x, y } = win.getContentBounds();
    xdotool('mousemove', x + 30, y + 30);
    await sleep(50);
    xdotool('mousedown', '1');
    await sleep(50);
    for (let step = 1; step <= 10; step++) {
      xdotool('mousemove', x + 30 + step * 20, y + 30 + step * 9);
      await sleep(40);
    }
    await expectPixels(win, `drag-image-${custom ? 'custom' : 'element'}`, points, colours);
    xdotool('mouseup', '1');
    await waitFor(() => js('window.ends === 1'), `${what}: the drag's end`);
    // Gone with the drag.
    await expectPixels(win, `drag-image-${custom ? 'custom' : 'element'}-ended`, points.slice(0, 1), [white]);
  }
  win.destroy();
});
