'use strict';

// Pages that abuse window opening: a loop of a thousand window.open calls
// gets a bounded number of windows and the browser goes on; forged
// requests with bad URLs, dispositions or bodies end the forging renderer
// only; and a renderer cannot reach, close or navigate windows it did not
// open by guessing their ids.
const assert = require('node:assert');
const http = require('node:http');
const { BrowserWindow } = require('kestrune');
const { withTimeout, runWhenReady, waitFor, nextEvent } = require('../support/gui');
const { rendererForgeryPath } = require('../support/renderer-forgery');

runWhenReady(async () => {
  const server = http.createServer((req, res) => {
    res.setHeader('content-type', 'text/html');
    res.end('<!doctype html><p>page</p>');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const base = `http://127.0.0.1:${server.address().port}`;
  const forging = { nodeIntegration: true, contextIsolation: false, sandbox: false };

  // A flood: a bounded number of windows opens, the rest get null.
  const flooder = new BrowserWindow({ show: false });
  await withTimeout(flooder.loadURL(base + '/'), 'the flooding page');
  flooder.webContents.setWindowOpenHandler(() => ({ action: 'allow', overrideBrowserWindowOptions: { show: false } }));
  const opened = await withTimeout(flooder.webContents.executeJavaScript(`(() => {
    let opened = 0;
    for (let i = 0; i < 1000; i++) if (window.open('/child' + i)) opened++;
    return opened;
  })()`), 'the flood');
  const flood = BrowserWindow.getAllWindows().filter((w) => w !== flooder);
  assert.ok(opened > 0 && opened <= 25, `${opened} windows opened`);
  assert.strictEqual(flood.length, opened);
  // Windows it closes make room again.
  for (const w of flood) w.destroy();
  await waitFor(() => BrowserWindow.getAllWindows().length === 1, 'the flood to close');
  // The browser learns of the closed pages in its own time: a refused
  // open opens nothing, so asking again until one opens is sound.
  await waitFor(() => flooder.webContents.executeJavaScript("window.open('/again') !== null"),
    'room for a window again');
  for (const w of BrowserWindow.getAllWindows()) if (w !== flooder) w.destroy();

  // A bystander: a page and the window it opened, which forgers try to
  // reach by guessing ids.
  const bystander = new BrowserWindow({ show: false });
  await withTimeout(bystander.loadURL(base + '/'), 'the bystander');
  // Hidden: windows of the tests beside this one on the display stay seen.
  bystander.webContents.setWindowOpenHandler(() => ({ action: 'allow', overrideBrowserWindowOptions: { show: false } }));
  const bystanderChild = nextEvent(bystander.webContents, 'did-create-window');
  await bystander.webContents.executeJavaScript(`window.child = window.open('${base}/kid'); true`);
  const [kid] = await withTimeout(bystanderChild, "the bystander's window");
  await waitFor(() => kid.webContents.getURL() === base + '/kid' && !kid.webContents.isLoading(), "the bystander's page");
  await bystander.webContents.executeJavaScript(
    "window.got = []; window.addEventListener('message', (e) => got.push(e.data))");
  await kid.webContents.executeJavaScript(
    "window.got = []; window.addEventListener('message', (e) => got.push(e.data))");

  // Guessing ids: close, message and navigate every small id.
  const guesser = new BrowserWindow({ show: false, webPreferences: forging });
  await withTimeout(guesser.loadURL(base + '/'), 'the guessing page');
  await guesser.webContents.executeJavaScript(`(() => {
    const forgery = require(${JSON.stringify(rendererForgeryPath)});
    for (let id = -2; id < 200; id++) {
      forgery.forgeWindowCall(id, 'post');
      forgery.forgeWindowCall(id, 'navigate', 'about:blank');
      forgery.forgeWindowCall(id, 'close');
    }
  })()`);
  // A message the bystander does send arrives: nothing forged came before.
  await bystander.webContents.executeJavaScript("child.postMessage('real', '*')");
  await waitFor(async () => (await kid.webContents.executeJavaScript('got.length')) > 0, 'the real message');
  assert.deepStrictEqual(await kid.webContents.executeJavaScript('got'), ['real']);
  assert.deepStrictEqual(await bystander.webContents.executeJavaScript('got'), []);
  assert.strictEqual(kid.isDestroyed(), false);
  assert.strictEqual(kid.webContents.getURL(), base + '/kid');
  assert.strictEqual(bystander.webContents.getURL(), base + '/');
  assert.strictEqual(guesser.webContents.isCrashed(), false);
  guesser.destroy();

  // Forged requests: [what, request, whether the renderer is ended].
  const rows = [
    ['a bad disposition', { url: base + '/x', disposition: 99 }, true],
    ['the current tab', { url: base + '/x', disposition: 1 }, true],
    ['no URL at all', { url: 'not a url' }, true],
    ['a script URL', { url: 'javascript:alert(1)' }, true],
    ['an endless features string', { url: base + '/x', features: 'x'.repeat(100000) }, true],
    ['a POST to a file', { url: 'file:///etc/passwd', isPost: true, contentType: 'text/plain' }, true],
    ['a POST of no form type', { url: base + '/x', isPost: true, contentType: 'text/evil\r\nX: y' }, true],
    // Refused, but no forgery: a page may ask for these.
    ['a local file', { url: 'file:///etc/passwd' }, false],
    ['a data URL', { url: 'data:text/html,<p>hi' }, false],
  ];
  for (const [what, request, killed] of rows) {
    const forger = new BrowserWindow({ show: false, webPreferences: forging });
    await withTimeout(forger.loadURL(base + '/'), `the page forging ${what}`);
    let created = false;
    forger.webContents.on('did-create-window', () => { created = true; });
    const gone = nextEvent(forger.webContents, 'render-process-gone');
    const answer = forger.webContents.executeJavaScript(
      `require(${JSON.stringify(rendererForgeryPath)}).forgeOpenWindow(${JSON.stringify(request)})`);
    if (killed) {
      answer.catch(() => {});
      const [, details] = await withTimeout(gone, `the renderer forging ${what} to end`);
      assert.strictEqual(details.reason, 'killed', what);
    } else {
      assert.strictEqual(await withTimeout(answer, what), 0, what);
      assert.strictEqual(forger.webContents.isCrashed(), false, what);
    }
    assert.strictEqual(created, false, `${what}: no window`);
    forger.destroy();
  }

  // The browser and the other pages go on.
  assert.strictEqual(bystander.webContents.isCrashed(), false);
  assert.strictEqual(await kid.webContents.executeJavaScript('1 + 1'), 2);
  kid.destroy();
  bystander.destroy();
  flooder.destroy();
  server.close();
});
