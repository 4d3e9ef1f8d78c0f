'use strict';

// The main script may veto navigations: a page's own navigations ask
// "will-frame-navigate" (and, in the main frame, "will-navigate") before
// they start, every redirect asks "will-redirect"; preventDefault()
// cancels. The script's own loadURL asks neither of the first two.
const assert = require('node:assert');
const http = require('node:http');
const { BrowserWindow } = require('kestrune');
const { runWhenReady, waitFor, withTimeout } = require('../support/gui');

runWhenReady(async () => {
  const requests = [];
  const server = http.createServer((req, res) => {
    requests.push(req.url);
    if (req.url.startsWith('/redirect')) {
      res.writeHead(302, { Location: '/target' });
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': 'text/html' });
    res.end(req.url === '/'
      ? '<!doctype html><p>top</p><iframe src="/frame"></iframe>'
      : `<!doctype html><p>${req.url}</p>`);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const base = `http://127.0.0.1:${server.address().port}`;

  const win = new BrowserWindow({ show: false });
  const contents = win.webContents;
  const events = [];
  const prevent = new Set();
  for (const name of ['will-frame-navigate', 'will-navigate', 'will-redirect']) {
    contents.on(name, (event, url, isSameDocument, isMainFrame) => {
      events.push([name, url.replace(base, ''), isMainFrame]);
      assert.strictEqual(event.url, url);
      assert.strictEqual(event.isMainFrame, isMainFrame);
      if (prevent.has(name)) event.preventDefault();
    });
  }
  const take = () => events.splice(0, events.length);
  const run = (code) => contents.mainFrame.executeJavaScript(code);

  // The script's own loads: only redirects ask (the page's frame, which
  // the page loads itself, asks as a subframe).
  await withTimeout(win.loadURL(`${base}/`), 'the page');
  await waitFor(() => requests.includes('/frame'), 'the frame');
  assert.deepStrictEqual(take(), [['will-frame-navigate', '/frame', false]]);
  await withTimeout(win.loadURL(`${base}/redirect`), 'the redirected load');
  assert.deepStrictEqual(take(), [['will-redirect', '/target', true]]);
  assert.strictEqual(contents.getURL(), `${base}/target`);

  // A prevented redirect is not followed.
  prevent.add('will-redirect');
  requests.length = 0;
  await assert.rejects(win.loadURL(`${base}/redirect?again`), /ERR_(ABORTED|FAILED)/);
  assert.deepStrictEqual(take(), [['will-redirect', '/target', true]]);
  assert.deepStrictEqual(requests, ['/redirect?again']);
  prevent.clear();

  // The page's own navigation of its main frame asks both, in order;
  // preventing "will-navigate" keeps the page where it is.
  await withTimeout(win.loadURL(`${base}/`), 'the page again');
  await waitFor(() => requests.includes('/frame'), 'the frame again');
  take();
  prevent.add('will-navigate');
  requests.length = 0;
  await run("location.href = '/target?vetoed'; 1");
  await waitFor(() => events.length >= 2, 'the main-frame events');
  assert.deepStrictEqual(take(), [['will-frame-navigate', '/target?vetoed', true],
    ['will-navigate', '/target?vetoed', true]]);
  await new Promise((resolve) => setTimeout(resolve, 200));
  assert.deepStrictEqual(requests, []);
  assert.strictEqual(contents.getURL(), `${base}/`);

  // A subframe's navigation asks "will-frame-navigate" only; prevented,
  // nothing loads.
  prevent.clear();
  prevent.add('will-frame-navigate');
  await run("document.querySelector('iframe').contentWindow.location.href = '/frame?vetoed'; 1");
  await waitFor(() => events.length >= 1, 'the subframe event');
  await new Promise((resolve) => setTimeout(resolve, 200));
  assert.deepStrictEqual(take(), [['will-frame-navigate', '/frame?vetoed', false]]);
  assert.deepStrictEqual(requests, []);

  // Preventing "will-frame-navigate" in the main frame suppresses
  // "will-navigate"; allowed, the page goes.
  await run("location.href = '/target?first'; 1");
  await waitFor(() => events.length >= 1, 'the vetoed main-frame event');
  await new Promise((resolve) => setTimeout(resolve, 200));
  assert.deepStrictEqual(take(), [['will-frame-navigate', '/target?first', true]]);
  prevent.clear();
  const loaded = new Promise((resolve) => contents.once('did-finish-load', resolve));
  await run("location.href = '/target?allowed'; 1");
  await withTimeout(loaded, 'the allowed navigation');
  assert.deepStrictEqual(take(), [['will-frame-navigate', '/target?allowed', true],
    ['will-navigate', '/target?allowed', true]]);
  assert.strictEqual(contents.getURL(), `${base}/target?allowed`);

  win.destroy();
  server.close();
});
