'use strict';

// The application vetoes what pages navigate to: "will-frame-navigate" and
// "will-navigate" before a page's own navigation starts, "will-redirect"
// before any redirect is followed; a prevented one never reaches the
// server.
const assert = require('node:assert');
const http = require('node:http');
const { BrowserWindow } = require('kestrune');
const { runWhenReady, withTimeout, waitFor } = require('../support/gui');

runWhenReady(async () => {
  const seen = [];
  const server = http.createServer((req, res) => {
    seen.push(req.url);
    if (req.url.startsWith('/redirect')) {
      res.writeHead(302, { Location: '/after' });
      res.end();
      return;
    }
    const frame = req.url === '/' ? '<iframe src="/frame.html"></iframe>' : '';
    res.writeHead(200, { 'Content-Type': 'text/html' });
    res.end(`<!doctype html><title>${req.url}</title><p>${req.url}</p>${frame}`);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const base = `http://127.0.0.1:${server.address().port}`;

  const win = new BrowserWindow({ show: false });
  const contents = win.webContents;
  const events = [];
  const prevent = new Set();
  for (const name of ['will-frame-navigate', 'will-navigate', 'will-redirect',
    'did-redirect-navigation']) {
    contents.on(name, (event, url, isSameDocument, isMainFrame, processId, routingId) => {
      events.push({ name, url: url.replace(base, ''), isMainFrame, event,
        args: [isSameDocument, processId, routingId] });
      if (prevent.has(name)) event.preventDefault();
    });
  }
  const names = () => events.map((e) => `${e.name} ${e.url} ${e.isMainFrame ? 'main' : 'sub'}`);
  const settle = async (what, predicate) => {
    await waitFor(predicate, what);
  };

  // The application's own loads are not asked about, but the page's
  // iframe is, and a redirect of either is.
  await withTimeout(contents.loadURL(`${base}/`), 'the first page');
  await settle('the iframe asked about', () => events.length >= 1);
  assert.deepStrictEqual(names(), ['will-frame-navigate /frame.html sub']);
  const frameEvent = events[0].event;
  assert.deepStrictEqual(Object.keys(frameEvent).filter((k) => !['preventDefault', 'defaultPrevented'].includes(k)).sort(),
    ['frame', 'initiator', 'isMainFrame', 'isSameDocument', 'url']);
  assert.strictEqual(frameEvent.url, `${base}/frame.html`);
  assert.strictEqual(frameEvent.isMainFrame, false);
  // The iframe's first document is its parent's asking.
  assert.strictEqual(frameEvent.initiator, contents.mainFrame);
  assert.strictEqual(Object.getOwnPropertyDescriptor(frameEvent, 'initiator').get !== undefined, true);
  events.length = 0;
  await withTimeout(contents.loadURL(`${base}/redirect-1`), 'the redirected page');
  assert.deepStrictEqual(names(), ['will-redirect /after main', 'did-redirect-navigation /after main']);
  assert.strictEqual(events[0].event.initiator, null);
  assert.strictEqual(contents.getURL(), `${base}/after`);

  // A page's own navigation: asked about in the frame, then the page.
  const go = async (script) => contents.mainFrame.executeJavaScript(script);
  events.length = 0;
  // Its load finished too: a late "did-finish-load" would settle a later loadURL.
  const navigated = new Promise((resolve) => contents.once('did-finish-load', resolve));
  await go('location.href = "/next"; 1');
  await withTimeout(navigated, 'the page\'s navigation');
  assert.deepStrictEqual(names().slice(0, 2),
    ['will-frame-navigate /next main', 'will-navigate /next main']);
  const { event, args } = events[1];
  assert.strictEqual(event.frame, contents.mainFrame);
  assert.strictEqual(event.initiator.routingId, contents.mainFrame.routingId);
  assert.deepStrictEqual(args, [false, contents.mainFrame.processId, contents.mainFrame.routingId]);
  assert.strictEqual(contents.getURL(), `${base}/next`);

  // Prevented: the page stays, the server never hears of it; preventing
  // the frame's event also spares "will-navigate".
  const cases = [
    { prevent: 'will-navigate', url: '/blocked-a',
      want: ['will-frame-navigate /blocked-a main', 'will-navigate /blocked-a main'] },
    { prevent: 'will-frame-navigate', url: '/blocked-b',
      want: ['will-frame-navigate /blocked-b main'] },
  ];
  for (const c of cases) {
    events.length = 0;
    prevent.clear();
    prevent.add(c.prevent);
    const failed = new Promise((resolve) => contents.once('did-fail-provisional-load',
      (e, code, description, url) => resolve([code, description, url])));
    await go(`location.href = "${c.url}"; 1`);
    assert.deepStrictEqual(await withTimeout(failed, `${c.prevent} prevented`),
      [-3, 'ERR_ABORTED', `${base}${c.url}`]);
    assert.deepStrictEqual(names(), c.want, c.prevent);
    assert.strictEqual(contents.getURL(), `${base}/next`);
    assert.ok(!seen.includes(c.url), `${c.url} never reached the server`);
  }

  // A prevented redirect ends the load there, whoever started it.
  prevent.clear();
  prevent.add('will-redirect');
  events.length = 0;
  const aborted = new Promise((resolve) => contents.once('did-fail-provisional-load',
    (e, code, description, url) => resolve([code, description, url])));
  // An aborted load tells no did-fail-load: the load ends when loading stops.
  await assert.rejects(contents.loadURL(`${base}/redirect-2`), { code: 'ERR_FAILED' });
  assert.deepStrictEqual(await aborted, [-3, 'ERR_ABORTED', `${base}/after`]);
  assert.deepStrictEqual(names(), ['will-redirect /after main']);
  assert.strictEqual(seen.filter((u) => u === '/after').length, 1);

  // A page's navigation inside its iframe is the frame's alone.
  prevent.clear();
  await withTimeout(contents.loadURL(`${base}/`), 'the page with its iframe again');
  await settle('the iframe loaded', () => seen.filter((u) => u === '/frame.html').length === 2);
  const frame = contents.mainFrame.frames[0];
  assert.ok(frame, 'the iframe has a frame');
  events.length = 0;
  await frame.executeJavaScript('location.href = "/frame-next"; 1');
  await settle('the iframe\'s navigation asked about', () => events.length >= 1);
  await settle('the iframe\'s document', () => seen.includes('/frame-next'));
  assert.deepStrictEqual(names(), ['will-frame-navigate /frame-next sub']);
  assert.strictEqual(events[0].event.frame.routingId, frame.routingId);
  assert.strictEqual(events[0].event.initiator.routingId, frame.routingId);
  // Prevented there, nothing loads in the frame (whoever asked for it).
  prevent.add('will-frame-navigate');
  events.length = 0;
  const frameFailed = new Promise((resolve) => contents.once('did-fail-provisional-load',
    (e, code, description, url, isMainFrame) => resolve([code, isMainFrame])));
  await go('document.querySelector("iframe").contentWindow.location.href = "/frame-vetoed"; 1');
  assert.deepStrictEqual(await withTimeout(frameFailed, 'the iframe\'s vetoed navigation'), [-3, false]);
  assert.deepStrictEqual(names(), ['will-frame-navigate /frame-vetoed sub']);
  assert.ok(!seen.includes('/frame-vetoed'));
  prevent.clear();

  // A listener that closes the page ends the navigation with it.
  for (const name of ['will-frame-navigate', 'will-redirect']) {
    const doomed = new BrowserWindow({ show: false });
    await withTimeout(doomed.loadURL(`${base}/next`), 'a page to close');
    doomed.webContents.once(name, () => doomed.destroy());
    const closed = new Promise((resolve) => doomed.once('closed', resolve));
    if (name === 'will-redirect') {
      doomed.loadURL(`${base}/redirect-3`).catch(() => {});
    } else {
      doomed.webContents.mainFrame.executeJavaScript('location.href = "/gone"; 1').catch(() => {});
    }
    await withTimeout(closed, `the page closed in ${name}`);
  }
  // The browser is still there for the next page.
  await withTimeout(contents.loadURL(`${base}/next`), 'a page after the closed ones');

  win.destroy();
  server.close();
});
