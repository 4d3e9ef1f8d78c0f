'use strict';

// window.open through the application's window open handler: what the
// handler answers decides whether a window opens and with what options,
// the features string becomes window options, noopener opens a window the
// page gets no handle to, malformed answers refuse with a message, a page
// with disablePopups opens nothing, a name opens one window, and the
// opened window shows its page.
const assert = require('node:assert');
const http = require('node:http');
const { BrowserWindow } = require('kestrune');
const { withTimeout, runWhenReady, waitFor } = require('../support/gui');
const { expectPixels } = require('../support/pixels');

const RED = [0xcc, 0x33, 0x22];

runWhenReady(async () => {
  const server = http.createServer((req, res) => {
    res.setHeader('content-type', 'text/html');
    if (req.url.startsWith('/child')) {
      return res.end('<!doctype html><title>opened child</title>' +
        '<body style="margin:0;background:#cc3322"><p>child</p>');
    }
    res.end('<!doctype html><title>opener</title><p>opener');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const base = `http://127.0.0.1:${server.address().port}`;

  const opener = new BrowserWindow({ show: false });
  await withTimeout(opener.loadURL(base + '/'), 'the opener');
  const contents = opener.webContents;

  // Console errors of the main process while `fn` runs.
  const errorsDuring = async (fn) => {
    const errors = [];
    const original = console.error;
    console.error = (...args) => errors.push(args.join(' '));
    try {
      return { result: await fn(), errors };
    } finally {
      console.error = original;
    }
  };

  const others = () => BrowserWindow.getAllWindows().filter((w) => w !== opener);
  const closeOthers = async () => {
    for (const w of others()) w.destroy();
    await waitFor(() => others().length === 0, 'the opened windows to close');
  };

  // [what, handler, window.open arguments, expected]
  //   expected.handle: whether window.open answers a window
  //   expected.size: the opened window's size, or null for no window
  //   expected.message: what the main process printed
  const rows = [
    ['no handler: the defaults', null, "'/child'", { handle: true, size: [800, 600] }],
    ['allow', () => ({ action: 'allow' }), "'/child'", { handle: true, size: [800, 600] }],
    ['deny', () => ({ action: 'deny' }), "'/child'", { handle: false, size: null }],
    ['the features string', () => ({ action: 'allow' }), "'/child', '', 'width=420,height=300'",
      { handle: true, size: [420, 300] }],
    ['override options win over features',
      () => ({ action: 'allow', overrideBrowserWindowOptions: { width: 360, height: 240 } }),
      "'/child', '', 'width=420,height=300'", { handle: true, size: [360, 240] }],
    ['overrides that are no object are ignored',
      () => ({ action: 'allow', overrideBrowserWindowOptions: 'big' }), "'/child', '', 'width=420,height=300'",
      { handle: true, size: [420, 300] }],
    ['noopener opens a window the page cannot reach', null, "'/child', '', 'noopener'",
      { handle: false, size: [800, 600] }],
    ['noreferrer too', null, "'/child', '', 'noreferrer'", { handle: false, size: [800, 600] }],
    ['undefined', () => undefined, "'/child'", { handle: false, size: null,
      message: "The window open handler response must be an object, but was instead of type 'undefined'." }],
    ['null', () => null, "'/child'", { handle: false, size: null,
      message: 'The window open handler response must be an object, but was instead null.' }],
    ['no action', () => ({}), "'/child'", { handle: false, size: null,
      message: "The window open handler response must be an object with an 'action' property of 'allow' or 'deny'." }],
  ];
  for (const [what, handler, args, expected] of rows) {
    contents.setWindowOpenHandler(handler);
    const seenDetails = [];
    const created = [];
    contents.setWindowOpenHandler(handler && ((details) => {
      seenDetails.push(details);
      return handler(details);
    }));
    const onCreated = (win, details) => created.push({ win, details });
    contents.on('did-create-window', onCreated);
    const { result, errors } = await errorsDuring(() =>
      contents.executeJavaScript(`window.open(${args}) !== null`));
    contents.removeListener('did-create-window', onCreated);
    assert.strictEqual(result, expected.handle, `${what}: the page's handle`);
    assert.deepStrictEqual(errors, expected.message ? [expected.message] : [], `${what}: messages`);
    if (handler) {
      assert.strictEqual(seenDetails.length, 1, `${what}: the handler is asked once`);
      assert.strictEqual(seenDetails[0].url, base + '/child', what);
      assert.strictEqual(seenDetails[0].disposition,
        args.includes('width') ? 'new-window' : 'foreground-tab', what);
      assert.deepStrictEqual(seenDetails[0].referrer, { url: base + '/', policy: 'default' }, what);
      assert.strictEqual(seenDetails[0].postBody, undefined, what);
    }
    if (expected.size === null) {
      assert.deepStrictEqual(others(), [], `${what}: no window`);
      assert.deepStrictEqual(created, [], `${what}: no did-create-window`);
    } else {
      assert.strictEqual(others().length, 1, `${what}: one window`);
      assert.strictEqual(created.length, 1, `${what}: did-create-window`);
      assert.strictEqual(created[0].win, others()[0], what);
      assert.deepStrictEqual(created[0].win.getSize(), expected.size, `${what}: size`);
      assert.strictEqual(created[0].details.url, base + '/child', what);
      assert.strictEqual(created[0].details.frameName, '', what);
      assert.strictEqual(created[0].details.options.webContents, undefined, what);
      await closeOthers();
    }
  }

  // The features string as options: numbers, flags, positions as x and y;
  // web preferences from it never relax the opener's.
  contents.setWindowOpenHandler(null);
  let [win, details] = await new Promise((resolve) => {
    contents.once('did-create-window', (...args) => resolve(args));
    // void: a window of the page's own origin is not a value to send back.
    contents.executeJavaScript("void window.open('/child', '', " +
      "'width=500,height=400,left=10,top=20,nodeIntegration=yes,foo,bar=no,baz=qux,=x')");
  });
  const { webPreferences, ...options } = details.options;
  assert.deepStrictEqual(options, { show: true, width: 500, height: 400, left: 10, top: 20, x: 10, y: 20,
    foo: true, bar: false, baz: 'qux' });
  assert.strictEqual(webPreferences.nodeIntegration, false);
  assert.strictEqual(details.disposition, 'new-window');
  assert.deepStrictEqual(win.getSize(), [500, 400]);
  await closeOthers();

  // The opened window shows its page (looked at in the saved screenshot).
  [win] = await new Promise((resolve) => {
    contents.once('did-create-window', (...args) => resolve(args));
    contents.executeJavaScript("void window.open('/child', '', 'width=320,height=240')");
  });
  await waitFor(() => win.webContents.getTitle() === 'opened child', 'the child page');
  await expectPixels(win, 'opened-child', [[10, 10], [300, 220]], [RED, RED]);
  await closeOthers();

  // A name opens one window: the second request loads into it, and the
  // page gets the same window back.
  const names = [];
  contents.on('did-create-window', (w, d) => names.push(d.frameName));
  const same = await contents.executeJavaScript(`(() => {
    const a = window.open('/child?1', 'reused');
    const b = window.open('/child?2', 'reused');
    return a === b && a !== null;
  })()`);
  assert.strictEqual(same, true);
  assert.deepStrictEqual(names, ['reused']);
  assert.strictEqual(others().length, 1);
  await waitFor(() => others()[0].webContents.getURL() === base + '/child?2', 'the second load');
  await closeOthers();
  contents.removeAllListeners('did-create-window');

  // A page whose preferences disable popups opens nothing and asks nobody.
  const quiet = new BrowserWindow({ show: false, webPreferences: { disablePopups: true } });
  await withTimeout(quiet.loadURL(base + '/'), 'the quiet page');
  let asked = false;
  quiet.webContents.setWindowOpenHandler(() => { asked = true; return { action: 'allow' }; });
  assert.strictEqual(await quiet.webContents.executeJavaScript("window.open('/child')", true), null);
  assert.strictEqual(asked, false);
  assert.deepStrictEqual(others().filter((w) => w !== quiet), []);
  quiet.destroy();

  // A window that outlives its opener stays when the opener goes; one
  // that does not goes with it.
  const parent = new BrowserWindow({ show: false });
  await withTimeout(parent.loadURL(base + '/'), 'a second opener');
  const opened = [];
  parent.webContents.on('did-create-window', (w) => opened.push(w));
  parent.webContents.setWindowOpenHandler(({ frameName }) =>
    ({ action: 'allow', outlivesOpener: frameName === 'stays' }));
  await parent.webContents.executeJavaScript("window.open('/child', 'stays'); void window.open('/child', 'goes')");
  assert.strictEqual(opened.length, 2);
  parent.destroy();
  await waitFor(() => opened[1].isDestroyed(), 'the window that goes with its opener');
  assert.strictEqual(opened[0].isDestroyed(), false);
  opened[0].destroy();
  server.close();
});
