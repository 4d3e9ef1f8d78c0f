'use strict';

// An opener and the window it opened, each in its own renderer: messages
// both ways with their origin and source, the opened window's opener,
// navigating and closing the opened window through its handle, `closed`
// once it is gone, and an opener that goes first.
const assert = require('node:assert');
const http = require('node:http');
const { BrowserWindow } = require('kestrune');
const { withTimeout, runWhenReady, waitFor, nextEvent } = require('../support/gui');

runWhenReady(async () => {
  const makeServer = async (handler) => {
    const server = http.createServer((req, res) => {
      res.setHeader('content-type', 'text/html');
      res.end(handler(req.url));
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    return server;
  };
  // The opened page answers every message to its source and tells its
  // opener when it starts.
  const child = await makeServer((url) => url.startsWith('/child') ? `<!doctype html><script>
    window.addEventListener('message', (e) => {
      e.source.postMessage({ echo: e.data, origin: e.origin, fromOpener: e.source === window.opener }, '*');
    });
    if (window.opener) window.opener.postMessage({ hello: location.pathname }, '*');
  </script>` : '<!doctype html><p>second page</p>');
  // Served as localhost: another origin than the opener's 127.0.0.1.
  const childBase = `http://localhost:${child.address().port}`;
  const openerServer = await makeServer(() => '<!doctype html><p>opener</p>');
  const openerBase = `http://127.0.0.1:${openerServer.address().port}`;

  const opener = new BrowserWindow({ show: false });
  await withTimeout(opener.loadURL(openerBase + '/'), 'the opener');
  const page = opener.webContents;
  page.setWindowOpenHandler(() => ({ action: 'allow', overrideBrowserWindowOptions: { show: false } }));

  // The opened window says hello to its opener, from its own origin.
  const created = nextEvent(page, 'did-create-window');
  const hello = await withTimeout(page.executeJavaScript(`new Promise((resolve) => {
    window.addEventListener('message', (e) => resolve({ data: e.data, origin: e.origin, fromChild: e.source === window.w }), { once: true });
    window.w = window.open('${childBase}/child', 'kid');
  })`), 'the hello of the opened window');
  assert.deepStrictEqual(hello, { data: { hello: '/child' }, origin: childBase, fromChild: true });
  const [childWindow] = await created;
  const childPage = childWindow.webContents;
  assert.strictEqual(childPage.opener, page.mainFrame, 'webContents.opener is the frame that opened it');
  assert.strictEqual(page.opener, null);
  assert.strictEqual(await childPage.executeJavaScript('window.name'), 'kid');

  // Messages the other way, structured values included; the target origin
  // filters what arrives.
  const roundTrip = (value, targetOrigin) => page.executeJavaScript(`new Promise((resolve) => {
    const timer = setTimeout(() => resolve('nothing'), 1500);
    window.addEventListener('message', (e) => { clearTimeout(timer); resolve(e.data); }, { once: true });
    w.postMessage(${JSON.stringify(value)}, ${JSON.stringify(targetOrigin)});
  })`);
  const rows = [
    [{ n: 1, list: [1, 'two'] }, '*', { echo: { n: 1, list: [1, 'two'] }, origin: openerBase, fromOpener: true }],
    ['exact origin', childBase, { echo: 'exact origin', origin: openerBase, fromOpener: true }],
    ['another origin', 'http://example.com', 'nothing'],
    // "/" means the sender's own origin, which the opened page is not.
    ['own origin', '/', 'nothing'],
  ];
  for (const [value, targetOrigin, expected] of rows) {
    assert.deepStrictEqual(await withTimeout(roundTrip(value, targetOrigin), `a message for ${targetOrigin}`),
      expected, `postMessage to ${targetOrigin}`);
  }
  assert.strictEqual(await page.executeJavaScript(
    "(() => { try { w.postMessage('x', 'not a url'); return 'sent'; } catch (e) { return e.name; } })()"),
  'SyntaxError');
  // The other window's location can be set but not read.
  assert.strictEqual(await page.executeJavaScript(
    '(() => { try { return w.location.href; } catch (e) { return e.name; } })()'), 'SecurityError');

  // Setting the handle's location navigates the opened window.
  const navigated = nextEvent(childPage, 'did-finish-load');
  await page.executeJavaScript(`w.location = '${childBase}/second'`);
  await withTimeout(navigated, 'the navigation through the handle');
  assert.strictEqual(childPage.getURL(), childBase + '/second');

  // close() through the handle closes it; closed then reads true.
  assert.strictEqual(await page.executeJavaScript('w.closed'), false);
  const closed = nextEvent(childWindow, 'closed');
  await page.executeJavaScript('w.close()');
  await withTimeout(closed, 'the opened window to close');
  await waitFor(() => page.executeJavaScript('w.closed'), 'closed to read true');

  // An opener that goes first: the window it opened (kept by the handler)
  // sees its opener closed and can no longer reach it.
  const second = new BrowserWindow({ show: false });
  await withTimeout(second.loadURL(openerBase + '/'), 'a second opener');
  second.webContents.setWindowOpenHandler(() => ({ action: 'allow', outlivesOpener: true,
    overrideBrowserWindowOptions: { show: false } }));
  const kept = nextEvent(second.webContents, 'did-create-window');
  await second.webContents.executeJavaScript(`window.open('${childBase}/child')`);
  const [orphan] = await withTimeout(kept, 'the window that stays');
  await withTimeout(new Promise((resolve) => {
    if (!orphan.webContents.isLoading()) resolve();
    orphan.webContents.once('did-finish-load', resolve);
  }), 'the page of the window that stays');
  assert.strictEqual(await orphan.webContents.executeJavaScript('window.opener !== null && !window.opener.closed'), true);
  second.destroy();
  await waitFor(() => orphan.webContents.executeJavaScript('window.opener.closed'), 'the opener to read closed');
  assert.strictEqual(orphan.webContents.opener, null);
  // What it sends to its gone opener goes nowhere, without an error.
  assert.strictEqual(await orphan.webContents.executeJavaScript("window.opener.postMessage('late', '*'); 'ok'"), 'ok');
  orphan.destroy();

  // A window that closes itself is closed for its opener too.
  const selfClosing = nextEvent(page, 'did-create-window');
  await page.executeJavaScript(`window.v = window.open('${childBase}/child')`);
  const [v] = await withTimeout(selfClosing, 'another opened window');
  const vClosed = nextEvent(v, 'closed');
  // Not waited for: the page that runs it goes.
  v.webContents.executeJavaScript('window.close()').catch(() => {});
  await withTimeout(vClosed, 'the window that closed itself');
  await waitFor(() => page.executeJavaScript('v.closed'), 'closed after closing itself');

  child.close();
  openerServer.close();
});
