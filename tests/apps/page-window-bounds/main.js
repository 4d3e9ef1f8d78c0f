'use strict';

// A page moves and resizes its window with window.moveTo, moveBy,
// resizeTo and resizeBy: the web contents emits "content-bounds-updated"
// with the bounds asked for, and the window takes them unless a listener
// prevents it. A child frame cannot.
const assert = require('node:assert');
const { BrowserWindow } = require('kestrune');
const { sleep, waitFor, withTimeout, runWhenReadyOnPrivateX } = require('../support/gui');

runWhenReadyOnPrivateX(__dirname, async () => {
  const win = new BrowserWindow({ x: 40, y: 30, width: 320, height: 240, show: false });
  const contents = win.webContents;
  await withTimeout(contents.loadURL('data:text/html,<iframe srcdoc="<p>child"></iframe>'),
    'the page');
  win.show();
  await waitFor(() => win.isVisible(), 'the window shown');
  await sleep(200);
  const asked = [];
  let prevent = false;
  contents.on('content-bounds-updated', (event, bounds) => {
    asked.push(bounds);
    if (prevent) event.preventDefault();
  });
  const same = (a, b) => a.x === b.x && a.y === b.y && a.width === b.width &&
    a.height === b.height;
  // The window manager answers a move with more than one configure: the
  // bounds count once they stay.
  const settled = async (wanted, what) => {
    let seen = 0;
    await waitFor(() => {
      seen = same(win.getBounds(), wanted) ? seen + 1 : 0;
      return seen >= 4;
    }, what);
  };

  const cases = [
    // [script, bounds asked for, from the bounds before]
    ['moveTo(100, 90)', (b) => ({ ...b, x: 100, y: 90 })],
    ['moveBy(15, -20)', (b) => ({ ...b, x: b.x + 15, y: b.y - 20 })],
    ['resizeTo(400, 300)', (b) => ({ ...b, width: 400, height: 300 })],
    ['resizeBy(-50, 20)', (b) => ({ ...b, width: b.width - 50, height: b.height + 20 })],
    // No window gets smaller than the web allows.
    ['resizeTo(10, 20)', (b) => ({ ...b, width: 100, height: 100 })],
  ];
  for (const [script, expect] of cases) {
    const before = win.getBounds();
    const wanted = expect(before);
    await contents.executeJavaScript(`${script}; 1`);
    await waitFor(() => asked.length === 1, `the event of ${script}`);
    assert.deepStrictEqual(asked.splice(0), [wanted], script);
    await settled(wanted, `the window after ${script}`);
  }

  // Prevented: the event, and the window stays as it is.
  prevent = true;
  const kept = win.getBounds();
  await contents.executeJavaScript('moveTo(5, 5); resizeTo(500, 400); 1');
  await waitFor(() => asked.length === 2, 'the prevented events');
  assert.deepStrictEqual(asked.splice(0),
    [{ ...kept, x: 5, y: 5 }, { ...kept, width: 500, height: 400 }]);
  await sleep(300);
  assert.deepStrictEqual(win.getBounds(), kept);
  prevent = false;

  // A child frame's request goes nowhere.
  await contents.executeJavaScript(`document.querySelector('iframe').contentWindow
    .moveTo(0, 0); 1`);
  await contents.executeJavaScript('1');
  await sleep(200);
  assert.deepStrictEqual(asked, []);
  assert.deepStrictEqual(win.getBounds(), kept);
  win.destroy();
});
