'use strict';

// Service workers of real pages on a loopback server: registration and
// its errors, install with waitUntil filling a cache, a controlled page
// answered from that cache after the server stopped, messages both ways,
// clients.claim, an update on a changed script, unregister, what
// session.serviceWorkers reports, and a renderer forging a registration
// for another origin.
const assert = require('node:assert');
const http = require('node:http');
const { BrowserWindow, session } = require('kestrune');
const { runWhenReady, withTimeout, nextEvent } = require('../support/gui');
const { rendererForgeryPath } = require('../support/renderer-forgery');

// The worker's script by version: install fills a cache, activate claims
// the page, fetch answers /data.txt from the cache and /made itself, and
// a message is echoed to every client. Pages at "/" come from the cache,
// other documents from the network.
function workerScript(version, skip) {
  return `
const V = ${JSON.stringify(version)};
self.addEventListener('install', (e) => {
  ${skip ? 'self.skipWaiting();' : ''}
  e.waitUntil(caches.open('c-' + V).then((c) => c.addAll(['/data.txt', '/'])).then(() => console.log('installed ' + V)));
});
self.addEventListener('activate', (e) => e.waitUntil(self.clients.claim()));
self.addEventListener('fetch', (e) => {
  const path = new URL(e.request.url).pathname;
  if (e.request.mode === 'navigate' && path === '/')
    e.respondWith(caches.match(e.request, { cacheName: 'c-' + V }));
  else if (path === '/data.txt')
    e.respondWith(caches.match(e.request, { cacheName: 'c-' + V }).then((r) => r || fetch(e.request)));
  else if (path === '/made')
    e.respondWith(new Response('made by ' + V + ' for ' + e.request.method, { headers: { 'content-type': 'text/plain' } }));
});
self.addEventListener('message', (e) => {
  self.clients.matchAll().then((all) => all.forEach((c) => c.postMessage({ echo: e.data, from: V, clients: all.length })));
});`;
}

function serve() {
  const state = { version: 'v1', skip: false, hits: {}, data: 'first data' };
  const server = http.createServer((req, res) => {
    const path = new URL(req.url, 'http://x').pathname;
    state.hits[path] = (state.hits[path] || 0) + 1;
    const js = (body) => { res.writeHead(200, { 'content-type': 'text/javascript' }); res.end(body); };
    if (path === '/sw.js') {
      assert.strictEqual(req.headers['service-worker'], 'script');
      js(workerScript(state.version, state.skip));
    } else if (path === '/sub/sw.js') js('');
    else if (path === '/sub/allowed.js') {
      res.writeHead(200, { 'content-type': 'text/javascript', 'service-worker-allowed': '/' });
      res.end('');
    } else if (path === '/throws.js') js('throw new Error("no")');
    else if (path === '/plain.js') { res.writeHead(200, { 'content-type': 'text/plain' }); res.end(''); }
    else if (path === '/data.txt') { res.writeHead(200, { 'content-type': 'text/plain' }); res.end(state.data); }
    else if (path === '/missing.js') { res.writeHead(404); res.end('no'); }
    else { res.writeHead(200, { 'content-type': 'text/html' }); res.end('<!DOCTYPE html><title>sw</title><p>page'); }
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    resolve({ server, state, url: `http://127.0.0.1:${server.address().port}/` });
  }));
}

const run = (win, code) => win.webContents.mainFrame.executeJavaScript(
  `(async () => { ${code} })().then((v) => v, (e) => 'rejected ' + e.name + ': ' + e.message)`);

runWhenReady(async () => {
  const { server, state, url } = await serve();
  const ses = session.fromPartition('sw');
  const workers = ses.serviceWorkers;
  assert.deepStrictEqual(workers.getAllRunning(), {});
  assert.throws(() => workers.getFromVersionID(1), { message: 'Could not find service worker with that version_id' });
  assert.throws(() => workers.getFromVersionID('one'), TypeError);
  const completed = [];
  const messages = [];
  workers.on('registration-completed', (event, details) => completed.push(details));
  workers.on('console-message', (event, details) => messages.push(details));

  const win = new BrowserWindow({ show: false, webPreferences: { partition: 'sw' } });
  await win.loadURL(url);

  // Refused registrations: [script, options, the rejection].
  const refused = [
    ['/missing.js', {}, /^rejected TypeError: Failed to register a ServiceWorker for scope \('http:\/\/127\.0\.0\.1:\d+\/'\) with script \('http:\/\/127\.0\.0\.1:\d+\/missing\.js'\): A bad HTTP response code \(404\) was received when fetching the script\.$/],
    ['/plain.js', {}, /^rejected SecurityError: .*The script has an unsupported MIME type \('text\/plain'\)\.$/],
    ['/throws.js', {}, /^rejected TypeError: .*ServiceWorker script evaluation failed$/],
    ['/sub/sw.js', { scope: '/' }, /^rejected SecurityError: .*The path of the provided scope \('\/'\) is not under the max scope allowed \('\/sub\/'\)\./],
    ['http://localhost:1/sw.js', {}, /^rejected SecurityError: Failed to register a ServiceWorker: The origin of the provided scriptURL \('http:\/\/localhost:1'\) does not match the current origin/],
    ['/sw.js', { scope: 'http://localhost:1/' }, /^rejected SecurityError: .*The origin of the provided scope/],
    ['/sw.js', { type: 'shared' }, /^rejected TypeError: .*is not a valid enum value of type WorkerType/],
    ['/sw.js', { type: 'module' }, /^rejected NotSupportedError: Failed to register a ServiceWorker: Module service workers are not supported\.$/],
  ];
  for (const [script, options, expected] of refused) {
    const got = await run(win, `await navigator.serviceWorker.register(${JSON.stringify(script)}, ${JSON.stringify(options)}); return 'registered'`);
    assert.match(got, expected, script);
  }
  assert.deepStrictEqual(await run(win, `return (await navigator.serviceWorker.getRegistrations()).length`), 0);
  // Pages of no secure origin may not register at all.
  const fs = require('node:fs');
  const os = require('node:os');
  const path = require('node:path');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'sw-file-'));
  fs.writeFileSync(path.join(dir, 'page.html'), '<!DOCTYPE html><title>file</title>');
  fs.writeFileSync(path.join(dir, 'sw.js'), '');
  const local = new BrowserWindow({ show: false, webPreferences: { partition: 'sw' } });
  await local.loadFile(path.join(dir, 'page.html'));
  assert.strictEqual(await run(local, `await navigator.serviceWorker.register('sw.js'); return 'registered'`),
    "rejected SecurityError: Failed to register a ServiceWorker: The URL protocol of the current origin ('null') is not supported.");
  local.destroy();
  fs.rmSync(dir, { recursive: true, force: true });

  // The header widens what a script may control.
  assert.strictEqual(await run(win, `const r = await navigator.serviceWorker.register('/sub/allowed.js', { scope: '/other/' }); const s = r.scope; await r.unregister(); return s`),
    url + 'other/');

  // Register, install (the cache filled), activate, claim the page.
  const first = await run(win, `
    const changes = [];
    navigator.serviceWorker.addEventListener('controllerchange', () => changes.push(navigator.serviceWorker.controller.state));
    const reg = await navigator.serviceWorker.register('/sw.js');
    const worker = reg.installing;
    const states = [worker.state];
    worker.addEventListener('statechange', () => states.push(worker.state));
    const ready = await navigator.serviceWorker.ready;
    while (!navigator.serviceWorker.controller) await new Promise((r) => setTimeout(r, 10));
    return [reg.scope, ready === reg, reg.active === worker, worker.scriptURL, states, changes,
            navigator.serviceWorker.controller === worker, await caches.has('c-v1')]`);
  assert.deepStrictEqual(first, [url, true, true, url + 'sw.js',
    ['installing', 'installed', 'activating', 'activated'], ['activating'], true, true]);
  assert.deepStrictEqual(completed, [{ scope: url + 'other/' }, { scope: url }]);
  const installed = messages.find((m) => m.message === 'installed v1');
  assert.ok(installed, JSON.stringify(messages));
  assert.deepStrictEqual(Object.keys(installed), ['versionId', 'source', 'level', 'message', 'lineNumber', 'sourceUrl']);
  assert.strictEqual(installed.source, 'console-api');
  const running = workers.getAllRunning();
  assert.deepStrictEqual(Object.values(running), [{ scriptUrl: url + 'sw.js', scope: url, renderProcessId: win.webContents.getProcessId() }]);
  const versionId = Number(Object.keys(running)[0]);
  assert.strictEqual(installed.versionId, versionId);
  assert.deepStrictEqual(workers.getFromVersionID(versionId), running[versionId]);

  // The controlled page's loads: made by the worker, or from its cache.
  state.data = 'changed on the server';
  assert.deepStrictEqual(await run(win, `return [await (await fetch('/made', { method: 'POST', body: 'x' })).text(),
    await (await fetch('/data.txt')).text(), (await fetch('/page')).headers.get('content-type')]`),
  ['made by v1 for POST', 'first data', 'text/html']);
  assert.strictEqual(state.hits['/data.txt'], 1, 'only the install fetched /data.txt');

  // Messages both ways.
  assert.deepStrictEqual(await run(win, `
    const got = new Promise((r) => navigator.serviceWorker.onmessage = (e) => r(e.data));
    navigator.serviceWorker.controller.postMessage({ n: 1 });
    return got`), { echo: { n: 1 }, from: 'v1', clients: 1 });

  // The same script again changes nothing; a changed one installs, skips
  // waiting and takes over the page.
  assert.deepStrictEqual(await run(win, `const r = await navigator.serviceWorker.getRegistration(); await r.update(); return [r.installing, r.waiting, r.active.scriptURL]`),
    [null, null, url + 'sw.js']);
  state.version = 'v2';
  state.skip = true;
  assert.deepStrictEqual(await run(win, `
    const r = await navigator.serviceWorker.getRegistration();
    const old = r.active;
    const changed = new Promise((res) => navigator.serviceWorker.addEventListener('controllerchange', res, { once: true }));
    const found = new Promise((res) => r.addEventListener('updatefound', res, { once: true }));
    await r.update();
    await found;
    await changed;
    return [old.state, r.active !== old, navigator.serviceWorker.controller === r.active,
            await (await fetch('/made')).text()]`),
  ['redundant', true, true, 'made by v2 for GET']);
  assert.deepStrictEqual(completed.length, 3);

  // A renderer that asks for another origin's registration is ended; the
  // browser keeps the page's own.
  const victim = new BrowserWindow({ show: false, webPreferences: {
    partition: 'sw', nodeIntegration: true, contextIsolation: false, sandbox: false } });
  await victim.loadURL(url);
  const gone = nextEvent(victim.webContents, 'render-process-gone');
  victim.webContents.mainFrame.executeJavaScript(
    `require(${JSON.stringify(rendererForgeryPath)}).forgeServiceWorkerRegistration('https://example.com/sw.js', 'https://example.com/'); 1`).catch(() => {});
  const [, details] = await withTimeout(gone, 'the forging renderer ending');
  assert.strictEqual(details.reason, 'killed');
  victim.destroy();

  // Documents in scope: "/" from the cache, others left to the network.
  const pageHits = state.hits['/'];
  await win.loadURL(url + 'fresh.html');
  assert.strictEqual(state.hits['/fresh.html'], 1);
  assert.strictEqual(await run(win, `return navigator.serviceWorker.controller.scriptURL`), url + 'sw.js');
  await win.loadURL(url);
  assert.strictEqual(state.hits['/'], pageHits, 'the page came from the cache');

  // With the server gone, the worker still gives the page and its data.
  server.closeAllConnections();
  await new Promise((r) => server.close(r));
  await win.loadURL(url);
  assert.deepStrictEqual(await run(win, `return [document.title, navigator.serviceWorker.controller.scriptURL,
    await (await fetch('/data.txt')).text()]`), ['sw', url + 'sw.js', 'changed on the server']);

  // Unregister: gone for the page and for the session.
  assert.deepStrictEqual(await run(win, `const r = await navigator.serviceWorker.getRegistration();
    return [await r.unregister(), await r.unregister(), (await navigator.serviceWorker.getRegistrations()).length,
            String(await navigator.serviceWorker.getRegistration())]`),
  [true, false, 0, 'undefined']);
  win.destroy();
  const deadline = Date.now() + 5000;
  while (Object.keys(workers.getAllRunning()).length && Date.now() < deadline)
    await new Promise((r) => setTimeout(r, 20));
  assert.deepStrictEqual(workers.getAllRunning(), {});
  assert.throws(() => workers.getFromVersionID(versionId), { message: 'Could not find service worker with that version_id' });
});
