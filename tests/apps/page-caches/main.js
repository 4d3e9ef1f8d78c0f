'use strict';

// The Cache API of real pages: caches.open/has/delete/keys/match and a
// cache's put/add/addAll/match/matchAll/delete/keys, what they refuse,
// what survives a new window, and clearStorageData of "cachestorage".
const assert = require('node:assert');
const http = require('node:http');
const { BrowserWindow, session } = require('kestrune');
const { runWhenReady } = require('../support/gui');

// A loopback server: /text/NAME answers NAME's body, /missing a 404.
function serve() {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://x');
    if (url.pathname.startsWith('/text/')) {
      res.writeHead(200, { 'content-type': 'text/plain', 'x-served': url.pathname });
      res.end('body of ' + url.pathname.slice(6));
    } else if (url.pathname === '/missing') {
      res.writeHead(404);
      res.end('no');
    } else {
      res.writeHead(200, { 'content-type': 'text/html' });
      res.end('<!DOCTYPE html><title>caches</title><p>caches</p>');
    }
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    resolve({ server, url: `http://127.0.0.1:${server.address().port}/` });
  }));
}

async function open(url) {
  const win = new BrowserWindow({ show: false, webPreferences: { partition: 'caches' } });
  await win.loadURL(url);
  const run = (code) => win.webContents.mainFrame.executeJavaScript(
    `(async () => { ${code} })().then((v) => v, (e) => 'rejected ' + e.name)`);
  return { win, run };
}

runWhenReady(async () => {
  const { server, url } = await serve();
  const one = await open(url);
  const path = `(r) => new URL(r.url).pathname + new URL(r.url).search`;
  // [script, result], run in order in one page.
  const rows = [
    [`const c = await caches.open('v1'); return [c instanceof Cache, await caches.has('v1'), await caches.has('v2'), await caches.keys()]`,
      [true, true, false, ['v1']]],
    [`const c = await caches.open('v1'); await c.put('/made', new Response('hello', {status: 201, statusText: 'Made', headers: {'x-kind': 'test'}}));
      const r = await c.match('/made'); return [r instanceof Response, r.status, r.statusText, r.headers.get('x-kind'), await r.text()]`,
      [true, 201, 'Made', 'test', 'hello']],
    [`const c = await caches.open('v1'); return String(await c.match('/none'))`, 'undefined'],
    // The same URL again replaces the entry; a fragment is no part of it.
    [`const c = await caches.open('v1'); await c.put('/made#frag', new Response('again')); return (await c.match('/made')).text()`, 'again'],
    [`const c = await caches.open('v1'); await c.put('/q?x=1', new Response('query'));
      return [String(await c.match('/q?x=2')), await (await c.match('/q?x=2', {ignoreSearch: true})).text()]`,
      ['undefined', 'query']],
    [`const c = await caches.open('v1'); await c.add('/text/a'); const r = await c.match('/text/a');
      return [await r.text(), r.headers.get('x-served'), r.status]`, ['body of a', '/text/a', 200]],
    [`const c = await caches.open('v1'); await c.add('/missing')`, 'rejected TypeError'],
    [`const c = await caches.open('v1'); return String(await c.match('/missing'))`, 'undefined'],
    [`const c = await caches.open('v1'); await c.addAll(['/text/b', new Request('/text/c')]);
      return (await c.keys()).map(${path})`, ['/made', '/q?x=1', '/text/a', '/text/b', '/text/c']],
    [`const c = await caches.open('v1'); return (await c.keys('/text/b')).map(${path})`, ['/text/b']],
    [`const c = await caches.open('v1'); return Promise.all((await c.matchAll()).map((r) => r.text()))`,
      ['again', 'query', 'body of a', 'body of b', 'body of c']],
    [`const c = await caches.open('v1'); await c.put(new Request('/post', {method: 'POST', body: 'x'}), new Response('x'))`, 'rejected TypeError'],
    [`const c = await caches.open('v1'); const r = new Response('used'); await r.text(); await c.put('/used', r)`, 'rejected TypeError'],
    [`const c = await caches.open('v1'); await c.put('/partial', new Response('p', {status: 206}))`, 'rejected TypeError'],
    [`const c = await caches.open('v1'); await c.put('/vary', new Response('v', {headers: {vary: '*'}}))`, 'rejected TypeError'],
    [`const c = await caches.open('v1'); await c.put('/made', 'not a response')`, 'rejected TypeError'],
    [`const c = await caches.open('v1'); return [await c.delete('/text/c'), await c.delete('/text/c'), (await c.keys()).length]`, [true, false, 4]],
    [`const c = await caches.open('v2'); await c.put('/only2', new Response('two'));
      return [await (await caches.match('/only2')).text(), String(await caches.match('/only2', {cacheName: 'v1'})),
              await (await caches.match('/text/a')).text(), await caches.keys()]`,
      ['two', 'undefined', 'body of a', ['v1', 'v2']]],
    [`return [await caches.delete('v2'), await caches.delete('v2'), await caches.has('v2'), await caches.keys()]`,
      [true, false, false, ['v1']]],
  ];
  for (const [script, expected] of rows) {
    const got = await one.run(script);
    assert.deepStrictEqual(got, expected, script + ' gave ' + JSON.stringify(got));
  }

  // Another window of the origin reads the same caches; usage counts them.
  const two = await open(url);
  assert.deepStrictEqual(await two.run(`const c = await caches.open('v1'); return [(await c.keys()).length, await (await c.match('/made')).text()]`),
    [4, 'again']);
  const usage = await two.run(`return (await navigator.storage.estimate()).usage`);
  assert.strictEqual(usage, ['again', 'query', 'body of a', 'body of b'].join('').length);

  // Documents without an origin have no caches.
  const data = new BrowserWindow({ show: false, webPreferences: { partition: 'caches' } });
  await data.loadURL('data:text/html,<p>data</p>');
  assert.strictEqual(await data.webContents.mainFrame.executeJavaScript(
    `(() => { try { caches; return 'ok'; } catch (e) { return e.name; } })()`), 'SecurityError');
  data.destroy();

  // clearStorageData: localStorage alone leaves the caches; cachestorage
  // (with the temporary quota) takes them.
  const ses = session.fromPartition('caches');
  await ses.clearStorageData({ storages: ['localstorage'] });
  assert.deepStrictEqual(await one.run(`return caches.keys()`), ['v1']);
  await ses.clearStorageData({ storages: ['cachestorage'], quotas: ['syncable'] });
  assert.deepStrictEqual(await one.run(`return caches.keys()`), ['v1']);
  await ses.clearStorageData({ storages: ['CacheStorage'], origin: url });
  assert.deepStrictEqual(await one.run(`return caches.keys()`), []);
  assert.strictEqual(await two.run(`return String(await caches.match('/made'))`), 'undefined');

  one.win.destroy();
  two.win.destroy();
  server.close();
});
