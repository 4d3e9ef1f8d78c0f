'use strict';

// The mouse as a pointer: pointer events before its mouse events, from
// real input through the X server, and pointer capture holding the
// pointer's events on the element that took it until the button is let go.
const assert = require('node:assert');
const path = require('node:path');
const { BrowserWindow } = require('kestrune');
const { xdotool, waitFor, withTimeout, runWhenReady, sleep } = require('../support/gui');

runWhenReady(async () => {
  const win = new BrowserWindow({ show: false, x: 30, y: 30, width: 400, height: 200, useContentSize: true });
  win.removeMenu();
  await withTimeout(win.loadFile(path.join(__dirname, 'pages', 'pointer.html')), 'page loaded');
  await waitFor(() => win.getTitle() === 'ready', 'page ready');
  win.show();
  await waitFor(() => win.isVisible(), 'window shown');
  win.focus();
  const frame = win.webContents.mainFrame;
  const js = (code) => frame.executeJavaScript(code);
  assert.deepStrictEqual(await js('constructedEvent'), [7, 'pen', 0.25, true, 3, true]);
  assert.strictEqual(await js('badId'), 'NotFoundError');

  // The pointer moves in again while it waits: on a loaded machine the
  // window may be placed after a first move.
  let nudge = 0;
  await waitFor(() => {
    const { x, y } = win.getContentBounds();
    xdotool('mousemove', x + 50 + (nudge++ % 2), y + 50);
    return js("log.some((l) => l.startsWith('pointerenter:a'))");
  }, 'the pointer over a');
  const { x, y } = win.getContentBounds();
  xdotool('mousedown', '1');
  await waitFor(() => js("log.some((l) => l.startsWith('gotpointercapture'))"), 'the capture taken');
  // Over the second box with the button held: the moves still go to a.
  xdotool('mousemove', x + 250, y + 50);
  await sleep(200);
  xdotool('mousemove', x + 260, y + 50);
  await waitFor(() => js("log.filter((l) => l.startsWith('pointermove:a')).length >= 1"), 'captured moves');
  xdotool('mouseup', '1');
  await waitFor(() => js("log.some((l) => l.startsWith('lostpointercapture'))"), 'the capture lost');
  const log = await js('log');
  const p = (type, id) => `${type}:${id}:PointerEvent:1:mouse:true`;
  const order = (entry) => {
    const i = log.indexOf(entry);
    assert.ok(i >= 0, `${entry} missing from ${JSON.stringify(log)}`);
    return i;
  };
  // Each pointer event before its mouse event, the capture around the
  // captured moves, and the up at the capturing element.
  assert.ok(order(p('pointerover', 'a')) < order(p('pointerenter', 'a')));
  assert.ok(order(p('pointerdown', 'a')) < order('mousedown:a:MouseEvent:undefined:undefined:undefined'));
  assert.ok(order(p('pointerdown', 'a')) < order(p('gotpointercapture', 'a')));
  assert.ok(order(p('gotpointercapture', 'a')) < log.lastIndexOf(p('pointermove', 'a')),
    `a captured move after the capture: ${JSON.stringify(log)}`);
  assert.ok(order(p('pointerup', 'a')) < order(p('lostpointercapture', 'a')));
  assert.ok(!log.some((l) => l.startsWith('pointermove:b') || l.startsWith('pointerup:b')),
    `no pointer events at b while captured: ${JSON.stringify(log)}`);
  assert.strictEqual(await js('hadCapture'), true);
  // Released, the pointer moves over b again.
  xdotool('mousemove', x + 270, y + 60);
  await waitFor(() => js("log.some((l) => l.startsWith('pointermove:b'))"), 'moves at b after the release');
  win.destroy();
});
