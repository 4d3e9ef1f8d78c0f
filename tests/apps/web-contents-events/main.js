'use strict';

// Page events from fixture pages: titles (a file without one goes by its
// file name), console messages with their levels, lines and sources, a
// frame-created per frame whose frame is found when read, a hung renderer
// told as unresponsive then responsive, and Ctrl with the wheel as
// zoom-changed; focus and blur as the keyboard focus moves between
// windows; the renderer a cross-site navigation leaves told as deleted,
// and the current one as the page goes.
const http = require('node:http');
const assert = require('node:assert');
const path = require('node:path');
const url = require('node:url');
const { webContents, BrowserWindow } = require('kestrune');
const { runWhenReady, waitFor, nextEvent, xdotool, sleep } = require('../support/gui');

const fixture = (name) => path.join(__dirname, name);
const fileUrl = (name) => url.pathToFileURL(fixture(name)).href;

// Loads `name` into a new page, recording the arguments of `events`.
async function record(name, events, { until } = {}) {
  const contents = webContents.create();
  const seen = [];
  for (const event of events) {
    contents.on(event, (e, ...args) => seen.push([event, ...args]));
  }
  await contents.loadFile(fixture(name));
  if (until) await waitFor(() => until(seen), `the events of ${name}`);
  return { contents, seen };
}

// [fixture, events recorded, what they must be once that many came].
const sequences = [
  ['titled.html', ['page-title-updated'], [
    ['page-title-updated', 'Named', true],
    ['page-title-updated', 'Renamed', true],
  ]],
  // A file whose title is emptied goes by its file name, not set by it.
  ['cleared.html', ['page-title-updated'], [
    ['page-title-updated', 'Soon gone', true],
    ['page-title-updated', 'cleared.html', false],
  ]],
  ['console.html', ['console-message'], [
    ['console-message', 1, 'plain 1', 3, fileUrl('console.html')],
    ['console-message', 2, 'careful', 4, fileUrl('console.html')],
    ['console-message', 3, 'bad', 5, fileUrl('console.html')],
  ]],
];

runWhenReady(async () => {
  for (const [name, events, expected] of sequences) {
    const { contents, seen } = await record(name, events,
      { until: (s) => s.length >= expected.length });
    assert.deepStrictEqual(seen, expected, name);
    contents.destroy();
  }
  {
    // The main frame and the sub-frame each; a frame is looked up when
    // `frame` is read, and reads as null once it is gone.
    const details = [];
    const contents = webContents.create();
    contents.on('frame-created', (event, d) => details.push(d));
    await contents.loadFile(fixture('frames.html'));
    await waitFor(() => details.length >= 2, 'two frames created');
    const frames = details.map((d) => d.frame);
    assert.ok(frames.every((f) => f !== null && typeof f === 'object'), 'frames of the details');
    assert.deepStrictEqual(Object.keys(details[0]), ['frame']);
    const destroyed = nextEvent(contents, 'destroyed');
    contents.destroy();
    await destroyed;
    await sleep(50);
    assert.strictEqual(details[1].frame, null);
  }
  {
    // A window's page: Ctrl with the wheel over it asks to zoom in (wheel
    // up) or out (wheel down); the page is not scrolled.
    const win = new BrowserWindow({ show: false, x: 0, y: 0, width: 300, height: 200, useContentSize: true });
    win.removeMenu();
    await win.webContents.loadFile(fixture('untitled.html'));
    win.show();
    await waitFor(() => win.isVisible(), 'window shown');
    await sleep(200);
    const asked = [];
    win.webContents.on('zoom-changed', (event, direction) => asked.push(direction));
    const { x, y } = win.getContentBounds();
    xdotool('mousemove', x + 100, y + 100);
    xdotool('keydown', 'ctrl', 'click', '4', 'click', '5', 'keyup', 'ctrl');
    await waitFor(() => asked.length >= 2, 'two zoom requests');
    assert.deepStrictEqual(asked, ['in', 'out']);
    win.destroy();
  }
  {
    // The keyboard focus moving from one window's page to another's.
    const seen = [];
    const make = async (name, x) => {
      const win = new BrowserWindow({ x, y: 300, width: 200, height: 150 });
      win.removeMenu();
      win.webContents.on('focus', () => seen.push(`${name} focus`));
      win.webContents.on('blur', () => seen.push(`${name} blur`));
      await win.webContents.loadFile(fixture('untitled.html'));
      await waitFor(() => win.isVisible() && win.isFocused(), `${name} window focused`);
      return win;
    };
    const first = await make('first', 0);
    await waitFor(() => seen.includes('first focus'), 'the first page focused');
    const second = await make('second', 300);
    await waitFor(() => seen.includes('second focus'), 'the second page focused');
    first.focus();
    await waitFor(() => seen.filter((e) => e === 'first focus').length === 2,
      'the first page focused again');
    assert.deepStrictEqual(seen.filter((e) => e.startsWith('first')),
      ['first focus', 'first blur', 'first focus']);
    assert.deepStrictEqual(seen.filter((e) => e.startsWith('second')),
      ['second focus', 'second blur']);
    second.destroy();
    first.destroy();
  }
  {
    // Two sites on loopback: the navigation between them moves the page to
    // another renderer and the one it leaves goes; the current one goes
    // with the page, just before it is destroyed.
    const server = http.createServer((req, res) => res.end('<p>page'));
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    const port = server.address().port;
    const contents = webContents.create();
    const seen = [];
    for (const name of ['render-view-deleted', 'current-render-view-deleted', 'destroyed']) {
      contents.on(name, (event, ...args) => seen.push([name, ...args]));
    }
    await contents.loadURL(`http://127.0.0.1:${port}/`);
    const left = contents.getProcessId();
    const leftId = contents.mainFrame.processId;
    await contents.loadURL(`http://localhost:${port}/`);
    assert.notStrictEqual(contents.getProcessId(), left, 'another renderer');
    await waitFor(() => seen.length >= 1, 'the renderer left to go');
    assert.deepStrictEqual(seen, [['render-view-deleted', leftId]]);
    const currentId = contents.mainFrame.processId;
    const destroyed = nextEvent(contents, 'destroyed');
    contents.destroy();
    await destroyed;
    assert.deepStrictEqual(seen.slice(1), [['render-view-deleted', currentId],
      ['current-render-view-deleted', currentId], ['destroyed']]);
    server.close();
  }
  {
    // A page busy for longer than the browser waits is unresponsive until
    // it answers again.
    const { contents, seen } = await record('hang.html', ['unresponsive', 'responsive'],
      { until: (s) => s.length >= 2 });
    assert.deepStrictEqual(seen, [['unresponsive'], ['responsive']]);
    contents.destroy();
  }
});
