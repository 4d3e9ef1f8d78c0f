'use strict';

// Pages of the application's privileged standard schemes are origins of
// their own: document.cookie works in them as in a page of the web (Secure
// cookies only where the scheme is secure), their fetches reach the web
// with their origin and the web's cookie rules, a body of tens of
// megabytes streams from protocol.handle to the page without the browser
// holding it, and the schemes' switches reach utility children as they
// reach renderers.
const assert = require('node:assert');
const http = require('node:http');
const path = require('node:path');
const { protocol, session, utilityProcess, BrowserWindow } = require('kestrune');
const { runWhenReady } = require('../support/gui');

protocol.registerSchemesAsPrivileged([
  { scheme: 'app', privileges: { standard: true, secure: true, supportFetchAPI: true, corsEnabled: true, stream: true } },
  { scheme: 'plain', privileges: { standard: true } }
]);

const bigSize = 48 * 1024 * 1024;
const page = () => new Response('<!doctype html><p>page</p>', { headers: { 'content-type': 'text/html' } });

const requests = [];
const server = http.createServer((req, res) => {
  requests.push({ url: req.url, origin: req.headers.origin || null, cookie: req.headers.cookie || '' });
  res.writeHead(200, { 'content-type': 'text/plain', 'access-control-allow-origin': req.headers.origin || '*',
    'access-control-allow-credentials': 'true' });
  res.end('from the web');
});

function switchesOfChild() {
  const child = utilityProcess.fork(path.join(__dirname, 'child.js'));
  return new Promise((resolve) => {
    child.once('message', (switches) => {
      child.once('exit', () => resolve(switches));
      child.postMessage('exit');
    });
  });
}

runWhenReady(async () => {
  // The schemes as the children are told them.
  const switches = await switchesOfChild();
  assert.strictEqual(switches['standard-schemes'], 'app,plain');
  assert.strictEqual(switches['secure-schemes'], 'app');
  assert.strictEqual(switches['fetch-schemes'], 'app');
  assert.strictEqual(switches['cors-schemes'], 'app');
  assert.strictEqual(switches['streaming-schemes'], 'app');

  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const web = `http://127.0.0.1:${server.address().port}`;
  await session.defaultSession.cookies.set({ url: web, name: 'site', value: 'lax' });

  protocol.handle('app', (req) => {
    if (new URL(req.url).pathname !== '/big') return page();
    let sent = 0;
    const chunk = new Uint8Array(256 * 1024).fill(98);
    return new Response(new ReadableStream({
      pull (controller) {
        if (sent >= bigSize) { controller.close(); return; }
        controller.enqueue(chunk);
        sent += chunk.length;
      }
    }), { headers: { 'content-type': 'application/octet-stream' } });
  });
  protocol.handle('plain', page);

  const win = new BrowserWindow({ show: false });
  const run = (code) => win.webContents.mainFrame.executeJavaScript(
    `(async () => { ${code} })().then((v) => v, (e) => 'rejected ' + e.name + ': ' + e.message)`);

  // [page, cookie lines written in order, document.cookie after them]
  const cookieCases = [
    ['app://ui/index.html', ['a=1; path=/', 's=2; Secure; path=/', 'h=3; HttpOnly'], 'a=1; s=2'],
    // Not secure: a Secure cookie is refused.
    ['plain://site.test/index.html', ['p=1; path=/', 'ps=1; Secure'], 'p=1']
  ];
  for (const [url, lines, expected] of cookieCases) {
    await win.loadURL(url);
    assert.strictEqual(await run('return String(isSecureContext) + " " + location.href'), `${url.startsWith('app:')} ${url}`);
    const got = await run(`for (const line of ${JSON.stringify(lines)}) document.cookie = line; return document.cookie`);
    assert.strictEqual(got.split('; ').sort().join('; '), expected, `${url}: ${got}`);
  }
  const stored = (await session.defaultSession.cookies.get({})).map((c) => `${c.domain} ${c.name}=${c.value}`).sort();
  assert.deepStrictEqual(stored, ['127.0.0.1 site=lax', 'site.test p=1', 'ui a=1', 'ui s=2']);
  // Cookies stay with their own host: the app page sees none of the web's.
  await win.loadURL('app://ui/index.html');
  assert.strictEqual(await run('return document.cookie').then((c) => c.split('; ').sort().join('; ')), 'a=1; s=2');

  // The app page's fetch goes out with its origin; a cross-site request
  // carries no lax cookie of the site, while the site's own page sends it.
  requests.length = 0;
  assert.strictEqual(await run(`return await (await fetch('${web}/from-app', { credentials: 'include' })).text()`), 'from the web');
  assert.strictEqual(await run(`return await (await fetch('${web}/omitted', { credentials: 'omit' })).text()`), 'from the web');
  await win.loadURL(`${web}/index.html`);
  assert.strictEqual(await run("return await (await fetch('/same-site')).text()"), 'from the web');
  assert.deepStrictEqual(requests, [
    { url: '/from-app', origin: 'app://ui', cookie: '' },
    { url: '/omitted', origin: 'app://ui', cookie: '' },
    { url: '/index.html', origin: null, cookie: 'site=lax' },
    { url: '/same-site', origin: null, cookie: 'site=lax' }
  ]);

  // A video-sized body streams through: the browser holds a little of it
  // at a time, not the whole.
  await win.loadURL('app://ui/index.html');
  const before = process.memoryUsage().rss;
  let peak = before;
  const sampler = setInterval(() => { peak = Math.max(peak, process.memoryUsage().rss); }, 20);
  const received = await run(`const reader = (await fetch('/big')).body.getReader(); let n = 0;
    for (;;) { const { done, value } = await reader.read(); if (done) return n; n += value.length; }`);
  clearInterval(sampler);
  assert.strictEqual(received, bigSize);
  assert.ok(peak - before < bigSize / 3, `the browser grew by ${Math.round((peak - before) / 1048576)} MB`);

  win.destroy();
  server.close();
});
