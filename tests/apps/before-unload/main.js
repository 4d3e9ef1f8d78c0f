'use strict';

// A page's beforeunload handlers decide whether its window closes: a page
// that asks to stay keeps its window on close() and on app.quit(), unless
// the application prevents "will-prevent-unload"; a page without handlers,
// a hung page and a crashed one do not keep their window.
const assert = require('node:assert');
const path = require('node:path');
const { app, BrowserWindow } = require('kestrune');
const { waitFor, withTimeout, nextEvent, runWhenReady } = require('../support/gui');

const page = (name) => path.join(__dirname, 'pages', name);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A window on `file` whose page events are recorded in `events`.
async function open(file, query) {
  const win = new BrowserWindow({ show: false, width: 240, height: 160 });
  const events = [];
  const contents = win.webContents;
  contents.on('will-prevent-unload', () => events.push('will-prevent-unload'));
  contents.on('before-unload-fired', (event, proceed) =>
    events.push(['before-unload-fired', proceed]));
  contents.on('close', () => events.push('close'));
  win.on('closed', () => events.push('closed'));
  await withTimeout(win.loadFile(page(file), { query }), file);
  return { win, contents, events };
}

// Resolves once the window has closed.
function closed(win) {
  return withTimeout(nextEvent(win, 'closed'), 'the window to close');
}

runWhenReady(async () => {
  // Both ways of asking to stay keep the window, on close() and on quit.
  for (const how of ['prevent', 'returnValue']) {
    const { win, contents, events } = await open('stay.html', { how });
    win.close();
    await waitFor(() => events.length === 2, `${how}: the page's answer`);
    assert.deepStrictEqual(events,
      ['will-prevent-unload', ['before-unload-fired', false]], how);
    assert.strictEqual(contents.getTitle(), 'asked', how);
    await sleep(200);
    assert.strictEqual(win.isDestroyed(), false, `${how}: the window stays`);

    // A quit stops at the window that stays ("quit" would fail the test).
    let beforeQuit = 0;
    const onBeforeQuit = () => beforeQuit++;
    app.on('before-quit', onBeforeQuit);
    events.length = 0;
    app.quit();
    await waitFor(() => events.length === 2, `${how}: the answer to the quit`);
    app.removeListener('before-quit', onBeforeQuit);
    assert.strictEqual(beforeQuit, 1, how);
    assert.deepStrictEqual(events,
      ['will-prevent-unload', ['before-unload-fired', false]], how);
    await sleep(200);
    assert.strictEqual(win.isDestroyed(), false, `${how}: the window outlives the quit`);

    // The application may overrule the page.
    events.length = 0;
    contents.once('will-prevent-unload', (event) => event.preventDefault());
    const gone = closed(win);
    win.close();
    await gone;
    assert.deepStrictEqual(events,
      ['will-prevent-unload', ['before-unload-fired', true], 'close', 'closed'], how);
    assert.strictEqual(contents.isDestroyed(), true, how);
  }

  // Without handlers the page agrees and the window closes.
  {
    const { win, events } = await open('plain.html');
    const gone = closed(win);
    win.close();
    await gone;
    assert.deepStrictEqual(events, [['before-unload-fired', true], 'close', 'closed']);
  }

  // A page that never returns from its handler is closed after a while.
  {
    const { win, events } = await open('hang.html');
    const gone = closed(win);
    win.close();
    await gone;
    assert.deepStrictEqual(events, [['before-unload-fired', true], 'close', 'closed']);
  }

  // A crashed page, before the close and during it, lets the window go.
  {
    const { win, contents, events } = await open('stay.html', { how: 'prevent' });
    const crashed = nextEvent(contents, 'render-process-gone');
    contents.forcefullyCrashRenderer();
    await withTimeout(crashed, 'the renderer to go');
    const gone = closed(win);
    win.close();
    await gone;
    assert.deepStrictEqual(events, ['close', 'closed']);
  }
  {
    const { win, contents } = await open('hang.html');
    const gone = closed(win);
    win.close();
    contents.forcefullyCrashRenderer();
    await gone;
  }

  // webContents.close() asks the page only when told to wait for it.
  {
    const { win, contents, events } = await open('stay.html', { how: 'prevent' });
    contents.close({ waitForBeforeUnload: true });
    await waitFor(() => events.length === 2, 'the page\'s answer to close()');
    assert.deepStrictEqual(events,
      ['will-prevent-unload', ['before-unload-fired', false]]);
    await sleep(200);
    assert.strictEqual(contents.isDestroyed(), false);
    events.length = 0;
    const gone = closed(win);
    contents.close();
    await gone;
    assert.deepStrictEqual(events, ['close', 'closed']);
    assert.strictEqual(contents.isDestroyed(), true);
  }
});
