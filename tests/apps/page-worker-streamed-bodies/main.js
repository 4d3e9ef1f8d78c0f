'use strict';

// A worker's fetch() resolves at the response head and its body stream
// hands each chunk over as the loopback server sends it, in dedicated,
// shared and service workers alike; an abort in a worker stops the load
// at the server. What needs a body whole (a service worker's respondWith,
// its Cache API) waits for all of it.
const assert = require('node:assert');
const http = require('node:http');
const { BrowserWindow } = require('kestrune');
const { withTimeout, runWhenReady } = require('../support/gui');

// Reads the body of fetch(url) chunk by chunk, telling `say` of each.
const reader = `
async function readAll(url, say, signal) {
  const r = await fetch(url, { signal });
  say('status ' + r.status);
  const reader = r.body.getReader();
  for (;;) {
    let part;
    try { part = await reader.read(); } catch (e) { say('failed ' + e.name); return; }
    if (part.done) break;
    say(new TextDecoder().decode(part.value));
    if (signal && !signal.aborted) signal.controller.abort();
  }
  say('end');
}
function abortable() {
  const controller = new AbortController();
  controller.signal.controller = controller;
  return controller.signal;
}`;

const scripts = {
  '/dedicated.js': `${reader}
    onmessage = (e) => readAll('/body', (m) => postMessage(m), e.data === 'abort' ? abortable() : undefined);`,
  '/shared.js': `${reader}
    onconnect = (e) => { const port = e.ports[0]; readAll('/body', (m) => port.postMessage(m)); };`,
  '/sw.js': `${reader}
    self.addEventListener('activate', (e) => e.waitUntil(self.clients.claim()));
    self.addEventListener('fetch', (e) => {
      if (new URL(e.request.url).pathname === '/through') e.respondWith(fetch('/body'));
    });
    self.addEventListener('message', (e) => {
      const say = (m) => self.clients.matchAll().then((all) => all.forEach((c) => c.postMessage(m)));
      if (e.data === 'read') readAll('/body', say);
      else if (e.data === 'cache') (async () => {
        const cache = await caches.open('streamed');
        const r = await fetch('/body');
        say('status ' + r.status);
        await cache.put('/kept', r);
        say('cached ' + await (await cache.match('/kept')).text());
      })().catch((err) => say('error ' + err));
    });`,
};

runWhenReady(async () => {
  // Each chunk of /body waits for the test to release it: the worker's
  // view of the body during the load is the point.
  let release = null;
  let closedEarly = 0;
  const server = http.createServer(async (req, res) => {
    if (scripts[req.url]) {
      res.setHeader('Content-Type', 'text/javascript');
      res.end(scripts[req.url]);
      return;
    }
    if (req.url === '/page.html') {
      res.setHeader('Content-Type', 'text/html');
      res.end('<!doctype html><title>stream</title>');
      return;
    }
    res.setHeader('Content-Type', 'text/plain');
    res.setHeader('Content-Length', '15');
    res.flushHeaders();
    let ended = false;
    res.on('close', () => { if (!ended) closedEarly++; });
    for (const chunk of ['aaaaa', 'bbbbb', 'ccccc']) {
      await new Promise((resolve) => { release = resolve; });
      if (res.destroyed) return;
      res.write(chunk);
    }
    ended = true;
    res.end();
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;
  const win = new BrowserWindow({ show: false, webPreferences: { partition: 'worker-streams' } });
  const contents = win.webContents;
  await withTimeout(contents.loadURL(`${origin}/page.html`), 'the page');
  const js = (code) => withTimeout(contents.executeJavaScript(code), code.slice(0, 40));
  const waitSeen = async (n) => {
    for (let i = 0; i < 300; i++) {
      if ((await js('window.seen.length')) >= n) return;
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    throw new Error(`the page saw ${await js('JSON.stringify(window.seen)')}`);
  };
  // Releases the server's chunks one by one; with `seenAfter`, each only
  // once the page has heard of the one before from the worker.
  const feed = async (seenAfter) => {
    for (let i = 0; i < 3; i++) {
      while (!release) await new Promise((resolve) => setTimeout(resolve, 10));
      const go = release;
      release = null;
      go();
      if (seenAfter) await waitSeen(seenAfter[i]);
    }
  };
  const chunks = ['status 200', 'aaaaa', 'bbbbb', 'ccccc', 'end'];

  // Dedicated and shared workers see the head first, then every chunk
  // before the server sends the next.
  const starts = {
    dedicated: `window.w = new Worker('/dedicated.js');
      w.onmessage = (e) => seen.push(e.data); w.postMessage('read');`,
    shared: `window.s = new SharedWorker('/shared.js');
      s.port.onmessage = (e) => seen.push(e.data); s.port.start();`,
  };
  for (const [kind, start] of Object.entries(starts)) {
    await js(`window.seen = []; ${start} 1`);
    await waitSeen(1);
    await feed([2, 3, 4]);
    await waitSeen(5);
    assert.deepStrictEqual(await js('window.seen'), chunks, kind);
  }

  // An abort after the first chunk fails the worker's read and ends the
  // load at the server, before the body is all sent.
  await js(`window.seen = []; w.postMessage('abort'); 1`);
  await waitSeen(1);
  while (!release) await new Promise((resolve) => setTimeout(resolve, 10));
  release();
  release = null;
  await waitSeen(3);
  assert.deepStrictEqual(await js('window.seen'), ['status 200', 'aaaaa', 'failed AbortError']);
  for (let i = 0; i < 300 && closedEarly === 0; i++)
    await new Promise((resolve) => setTimeout(resolve, 20));
  assert.strictEqual(closedEarly, 1, 'the aborted load was closed at the server');

  // A service worker's fetch streams too; respondWith and cache.put of a
  // body still arriving take all of it.
  await js(`window.seen = [];
    navigator.serviceWorker.onmessage = (e) => seen.push(e.data);
    navigator.serviceWorker.register('/sw.js').then(() => navigator.serviceWorker.ready)
      .then((reg) => { window.sw = reg.active; seen.push('ready'); }); 1`);
  await waitSeen(1);
  await js(`window.seen = []; sw.postMessage('read'); 1`);
  await waitSeen(1);
  await feed([2, 3, 4]);
  await waitSeen(5);
  assert.deepStrictEqual(await js('window.seen'), chunks, 'service worker');

  await js(`window.seen = []; sw.postMessage('cache'); 1`);
  await waitSeen(1);
  await feed(null);
  await waitSeen(2);
  assert.deepStrictEqual(await js('window.seen'), ['status 200', 'cached aaaaabbbbbccccc']);

  // The page's own load answered by the worker's streamed fetch.
  for (let i = 0; i < 300 && !(await js('!!navigator.serviceWorker.controller')); i++)
    await new Promise((resolve) => setTimeout(resolve, 20));
  await js(`window.seen = [];
    fetch('/through').then((r) => r.text()).then((t) => seen.push('text ' + t),
      (e) => seen.push('error ' + e)); 1`);
  await feed(null);
  await waitSeen(1);
  assert.deepStrictEqual(await js('window.seen'), ['text aaaaabbbbbccccc']);

  win.destroy();
  server.close();
});
