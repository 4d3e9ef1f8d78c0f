'use strict';

// Drag and drop in a page with the real pointer through the X server:
// the events of a drag in their order with what their DataTransfer lets
// each of them see, a drop refused, a drag the page cancels, a link
// dropped into a text field, and a drag given up with Escape.
const assert = require('node:assert');
const path = require('node:path');
const { BrowserWindow } = require('kestrune');
const { xdotool, waitFor, withTimeout, runWhenReady, sleep } = require('../support/gui');
const { expectPixels } = require('../support/pixels');

runWhenReady(async () => {
  const win = new BrowserWindow({ show: false, x: 30, y: 30, width: 400, height: 200, useContentSize: true });
  win.removeMenu();
  await withTimeout(win.loadFile(path.join(__dirname, 'pages', 'drag.html')), 'page loaded');
  await waitFor(() => win.getTitle() === 'ready', 'page ready');
  win.show();
  await waitFor(() => win.isVisible(), 'window shown');
  win.focus();
  const js = (code) => win.webContents.mainFrame.executeJavaScript(code);
  // The window manager may place the window after it is shown.
  await sleep(300);

  // Presses at `from`, moves in steps to `to` and lets go there (or gives
  // up with Escape first).
  const drag = async (from, to, { escape = false } = {}) => {
    const { x, y } = win.getContentBounds();
    await js('log.length = 0');
    xdotool('mousemove', x + from[0], y + from[1]);
    await sleep(50);
    xdotool('mousedown', '1');
    await sleep(50);
    for (let i = 1; i <= 6; i++) {
      xdotool('mousemove', Math.round(x + from[0] + (to[0] - from[0]) * i / 6),
        Math.round(y + from[1] + (to[1] - from[1]) * i / 6));
      await sleep(40);
    }
    if (escape) xdotool('key', 'Escape');
    xdotool('mouseup', '1');
    await waitFor(() => js("log.some((e) => e.type === 'dragend' || e.type === 'click' || e.type === 'mouseup')"),
      'the end of the drag');
    await sleep(100);
    return js('log');
  };
  const find = (log, type, at) => {
    const i = log.findIndex((e) => e.type === type && (!at || e.at === at));
    return { i, e: log[i] };
  };

  const cases = [
    {
      what: 'dropped where the page takes it',
      from: [50, 50], to: [160, 50],
      check(log) {
        const order = ['dragstart:src', 'drag:src', 'dragenter:accept', 'dragover:accept', 'drop:accept', 'dragend:src']
          .map((k) => find(log, ...k.split(':')).i);
        assert.ok(order.every((i, n) => i >= 0 && (n === 0 || i > order[n - 1])), JSON.stringify(log));
        const start = find(log, 'dragstart', 'src').e;
        assert.strictEqual(start.cls, 'DragEvent');
        // dragover sees the types but not the data; drop sees the data.
        const over = find(log, 'dragover', 'accept').e;
        assert.deepStrictEqual(over.types, ['text/plain', 'application/x-note']);
        assert.strictEqual(over.text, '');
        assert.strictEqual(over.allowed, 'copyMove');
        const drop = find(log, 'drop', 'accept').e;
        assert.strictEqual(drop.text, 'payload');
        assert.strictEqual(drop.effect, 'move');
        assert.strictEqual(find(log, 'dragend', 'src').e.effect, 'move');
        // The mouse's own events stop once the drag starts.
        assert.strictEqual(find(log, 'mouseup').i, -1, JSON.stringify(log));
        assert.strictEqual(find(log, 'click').i, -1);
        assert.ok(find(log, 'pointercancel', 'src').i > find(log, 'dragstart', 'src').i);
      },
      async after() {
        assert.deepStrictEqual(await js('dropped'), {
          text: 'payload', note: 'note', items: ['string:text/plain', 'string:application/x-note'],
          // The drop's data cannot be changed.
          setAfter: 'payload',
        });
        // A DataTransfer kept past its event sees nothing.
        assert.deepStrictEqual(await js('[keptTransfer.types.length, keptTransfer.getData("text"), keptTransfer.items.length]'),
          [0, '', 0]);
      },
    },
    {
      what: 'refused where the page does not cancel dragover',
      from: [50, 50], to: [270, 50],
      check(log) {
        assert.ok(find(log, 'dragover', 'refuse').i >= 0, JSON.stringify(log));
        assert.strictEqual(find(log, 'drop').i, -1);
        assert.ok(find(log, 'dragleave', 'refuse').i > find(log, 'dragover', 'refuse').i);
        assert.strictEqual(log[log.length - 1].type, 'dragend');
        assert.strictEqual(find(log, 'dragend', 'src').e.effect, 'none');
      },
    },
    {
      what: 'given up with Escape',
      from: [50, 50], to: [160, 50], escape: true,
      check(log) {
        assert.strictEqual(find(log, 'drop').i, -1, JSON.stringify(log));
        assert.strictEqual(find(log, 'dragend', 'src').e.effect, 'none');
      },
    },
    {
      what: 'cancelled by the page in dragstart',
      before: 'cancelDragStart = true',
      from: [50, 50], to: [160, 50],
      check(log) {
        assert.ok(find(log, 'dragstart', 'src').i >= 0, JSON.stringify(log));
        assert.strictEqual(find(log, 'dragenter').i, -1);
        assert.strictEqual(find(log, 'dragend').i, -1);
        // No drag: the release is an ordinary mouseup.
        assert.ok(find(log, 'mouseup').i >= 0);
      },
      after: () => js('cancelDragStart = false'),
    },
    {
      what: 'a link dropped into a text field',
      from: [20, 128], to: [180, 128],
      check(log) {
        const start = find(log, 'dragstart', 'link').e;
        assert.ok(start, JSON.stringify(log));
        assert.match(start.text, /^file:.*\/target\.html$/);
        assert.ok(start.types.includes('text/uri-list'));
        assert.ok(find(log, 'drop', 'field').i >= 0, JSON.stringify(log));
        assert.strictEqual(find(log, 'dragend', 'link').e.effect, 'copy');
      },
      async after() {
        assert.match(await js('document.getElementById("field").value'), /\/target\.html$/);
      },
    },
  ];
  for (const c of cases) {
    if (c.before) await js(c.before);
    const log = await drag(c.from, c.to, c);
    try {
      c.check(log);
      if (c.after) await c.after();
    } catch (e) {
      e.message = `${c.what}: ${e.message}`;
      throw e;
    }
  }

  // sortablejs on the same drags: Alpha dragged below Charlie.
  await withTimeout(win.loadFile(path.join(__dirname, 'pages', 'sortable.html')), 'list loaded');
  await waitFor(() => win.getTitle() === 'ready', 'list ready');
  const rows = [[100, 25], [100, 59], [100, 93], [100, 127]];
  const colours = { Alpha: [200, 40, 40], Bravo: [40, 150, 40], Charlie: [40, 40, 200], Delta: [180, 140, 0] };
  await expectPixels(win, 'sortable-before', rows, ['Alpha', 'Bravo', 'Charlie', 'Delta'].map((n) => colours[n]));
  const { x, y } = win.getContentBounds();
  xdotool('mousemove', x + 60, y + 25);
  await sleep(50);
  xdotool('mousedown', '1');
  await sleep(50);
  for (let py = 30; py <= 100; py += 5) {
    xdotool('mousemove', x + 60, y + py);
    await sleep(40);
  }
  await sleep(100);
  xdotool('mouseup', '1');
  await waitFor(() => js('ends.length === 1'), 'the end of the sort');
  assert.deepStrictEqual(await js('order()'), ['Bravo', 'Charlie', 'Alpha', 'Delta']);
  assert.deepStrictEqual(await js('ends'), [[0, 2]]);
  // The ghost class is gone with the drag, and the rows show their order.
  assert.strictEqual(await js('document.querySelectorAll(".ghost").length'), 0);
  await expectPixels(win, 'sortable-after', rows, ['Bravo', 'Charlie', 'Alpha', 'Delta'].map((n) => colours[n]));
  win.destroy();
});
