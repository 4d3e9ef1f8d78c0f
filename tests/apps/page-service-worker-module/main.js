'use strict';

// A module service worker (type: 'module'): its static imports and a
// dynamic one load, it answers the page's fetches with what they export,
// and import.meta.url is the script's; it keeps a Blob in IndexedDB; a
// module whose import is missing fails to register.
const assert = require('node:assert');
const http = require('node:http');
const { BrowserWindow } = require('kestrune');
const { runWhenReady, withTimeout } = require('../support/gui');

const files = {
  '/sw.mjs': `
    import { answer } from './lib/answer.mjs';
    const req = (r) => new Promise((resolve, reject) => { r.onsuccess = () => resolve(r.result); r.onerror = () => reject(r.error); });
    // A Blob put in IndexedDB from the worker and read back.
    async function stored() {
      const open = indexedDB.open('in-worker', 1);
      open.onupgradeneeded = () => open.result.createObjectStore('s');
      const db = await req(open);
      await req(db.transaction('s', 'readwrite').objectStore('s').put(new Blob(['kept by the worker']), 'k'));
      const blob = await req(db.transaction('s').objectStore('s').get('k'));
      db.close();
      return new Response(blob instanceof Blob ? await blob.text() : String(blob));
    }
    self.addEventListener('install', () => self.skipWaiting());
    self.addEventListener('activate', (e) => e.waitUntil(self.clients.claim()));
    self.addEventListener('fetch', (e) => {
      const path = new URL(e.request.url).pathname;
      if (path === '/answer') e.respondWith(new Response(answer() + ' ' + import.meta.url));
      if (path === '/dynamic') e.respondWith(import('./lib/late.mjs').then((m) => new Response(m.late)));
      if (path === '/idb') e.respondWith(stored());
    });`,
  '/lib/answer.mjs': "import { base } from './base.mjs'; export const answer = () => 'answer ' + base;",
  '/lib/base.mjs': 'export const base = 42;',
  '/lib/late.mjs': "export const late = 'loaded late';",
  '/broken.mjs': "import './nowhere.mjs';",
};

runWhenReady(async () => {
  const server = http.createServer((req, res) => {
    const path = new URL(req.url, 'http://x').pathname;
    if (files[path] !== undefined) {
      res.writeHead(200, { 'content-type': 'text/javascript' });
      res.end(files[path]);
    } else if (path === '/') {
      res.writeHead(200, { 'content-type': 'text/html' });
      res.end('<!DOCTYPE html><title>sw</title>');
    } else {
      res.writeHead(404);
      res.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const url = `http://127.0.0.1:${server.address().port}/`;
  const win = new BrowserWindow({ show: false, webPreferences: { partition: 'sw-module' } });
  await withTimeout(win.loadURL(url), 'page loaded');
  const run = (code) => win.webContents.mainFrame.executeJavaScript(
    `(async () => { ${code} })().then((v) => v, (e) => 'rejected ' + e.name + ': ' + e.message)`);

  assert.match(await run(`await navigator.serviceWorker.register('/broken.mjs', { type: 'module' }); return 'registered'`),
    /^rejected TypeError: .*ServiceWorker script evaluation failed$/);
  const got = await withTimeout(run(`
    await navigator.serviceWorker.register('/sw.mjs', { type: 'module' });
    await navigator.serviceWorker.ready;
    if (!navigator.serviceWorker.controller)
      await new Promise((resolve) => navigator.serviceWorker.addEventListener('controllerchange', resolve, { once: true }));
    return [await (await fetch('/answer')).text(), await (await fetch('/dynamic')).text(),
      await (await fetch('/idb')).text()];`), 'the module worker');
  assert.deepStrictEqual(got, [`answer 42 ${url}sw.mjs`, 'loaded late', 'kept by the worker']);
  win.destroy();
  server.close();
});
