'use strict';

// A page's requests show webRequest listeners the headers the network
// stack adds itself: onBeforeSendHeaders sees Cookie as the session's jar
// has it for the URL (HttpOnly ones too, none of another site's, none
// when the request omits credentials), Referer and Origin, and what the
// listener answers is exactly what goes out; onHeadersReceived sees
// Set-Cookie before the jar, and the cookies it removes or adds are the
// ones kept.
const assert = require('node:assert');
const http = require('node:http');
const { BrowserWindow, session } = require('kestrune');
const { runWhenReady, waitFor } = require('../support/gui');

const seen = new Map();
const server = http.createServer((req, res) => {
  const { pathname } = new URL(req.url, 'http://x');
  seen.set(pathname, req.headers);
  if (pathname === '/page.html') {
    res.writeHead(200, { 'content-type': 'text/html' });
    res.end('<!doctype html><title>page</title>');
  } else if (pathname === '/set') {
    res.writeHead(200, { 'content-type': 'text/plain', 'set-cookie': ['kept=1', 'dropped=2'] });
    res.end('set');
  } else {
    res.writeHead(200, { 'content-type': 'text/plain', 'access-control-allow-origin': '*' });
    res.end(pathname);
  }
});

runWhenReady(async () => {
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;
  const ses = session.fromPartition('extra-headers');
  const { webRequest, cookies } = ses;
  await cookies.set({ url: origin, name: 'a', value: '1' });
  await cookies.set({ url: origin, name: 'secret', value: 'h', httpOnly: true });
  await cookies.set({ url: `http://localhost:${server.address().port}`, name: 'other', value: 'site' });

  const sent = new Map();
  const answers = {
    // [what the listener does to the headers]
    '/as-is': (h) => h,
    '/changed': (h) => ({ ...h, Cookie: 'a=changed', 'X-By': 'listener' }),
    '/removed': (h) => Object.fromEntries(Object.entries(h).filter(([k]) => !/^(cookie|referer)$/i.test(k))),
  };
  webRequest.onBeforeSendHeaders((d, callback) => {
    const path = new URL(d.url).pathname;
    sent.set(path, d.requestHeaders);
    const answer = answers[path];
    callback(answer ? { requestHeaders: answer(d.requestHeaders) } : {});
  });
  const received = new Map();
  webRequest.onHeadersReceived((d, callback) => {
    const path = new URL(d.url).pathname;
    received.set(path, d.responseHeaders);
    if (path !== '/set') return callback({});
    const headers = { ...d.responseHeaders };
    const name = Object.keys(headers).find((k) => k.toLowerCase() === 'set-cookie');
    headers[name] = [...headers[name].filter((v) => !v.startsWith('dropped=')), 'added=3'];
    callback({ responseHeaders: headers });
  });

  const win = new BrowserWindow({ show: false, webPreferences: { partition: 'extra-headers' } });
  const wc = win.webContents;
  await wc.loadURL(`${origin}/page.html`);
  const header = (headers, name) => headers[Object.keys(headers).find((k) => k.toLowerCase() === name)];
  const run = (code) => wc.executeJavaScript(`(async () => { ${code} })()`);

  // The document's own load carries the jar's cookies.
  assert.strictEqual(header(sent.get('/page.html'), 'cookie'), 'a=1; secret=h');
  assert.strictEqual(seen.get('/page.html').cookie, 'a=1; secret=h');

  // [path, fetch options, Cookie the listener sees, Cookie, Referer and
  // X-By the server gets].
  const cases = [
    ['/as-is', {}, 'a=1; secret=h', ['a=1; secret=h', `${origin}/page.html`, undefined]],
    ['/changed', {}, 'a=1; secret=h', ['a=changed', `${origin}/page.html`, 'listener']],
    ['/removed', {}, 'a=1; secret=h', [undefined, undefined, undefined]],
    ['/omitted', { credentials: 'omit' }, undefined, [undefined, `${origin}/page.html`, undefined]],
  ];
  for (const [path, options, listenerCookie, [cookie, referer, by]] of cases) {
    assert.strictEqual(await run(`return (await fetch('${path}', ${JSON.stringify(options)})).text()`), path);
    const headers = sent.get(path);
    assert.strictEqual(header(headers, 'cookie'), listenerCookie, `${path}: the listener's Cookie`);
    assert.strictEqual(header(headers, 'referer'), `${origin}/page.html`, `${path}: the listener's Referer`);
    const got = seen.get(path);
    assert.deepStrictEqual([got.cookie, got.referer, got['x-by']], [cookie, referer, by], path);
  }
  // A POST shows its Origin, as it goes out.
  await run("return (await fetch('/posted', { method: 'POST', body: 'x' })).text()");
  assert.strictEqual(header(sent.get('/posted'), 'origin'), origin);
  assert.strictEqual(seen.get('/posted').origin, origin);

  // Set-Cookie as the server sent it; the jar keeps what the listener left.
  assert.strictEqual(await run("return (await fetch('/set')).text()"), 'set');
  assert.deepStrictEqual(header(received.get('/set'), 'set-cookie'), ['kept=1', 'dropped=2']);
  const names = (await cookies.get({ url: origin })).map((c) => c.name).sort();
  assert.deepStrictEqual(names, ['a', 'added', 'kept', 'secret']);
  await run("return (await fetch('/after')).text()");
  assert.strictEqual(seen.get('/after').cookie.split('; ').sort().join('; '), 'a=1; added=3; kept=1; secret=h');
  // The page's own view keeps to the web's rules.
  assert.strictEqual(await run('return document.cookie.split("; ").sort().join("; ")'), 'a=1; added=3; kept=1');

  // Without header listeners nothing waits on them, and the jar works alone.
  webRequest.onBeforeSendHeaders(null);
  webRequest.onHeadersReceived(null);
  await waitFor(async () => (await run("return (await fetch('/plain')).text()")) === '/plain', 'a plain load');
  assert.strictEqual(seen.get('/plain').cookie.split('; ').sort().join('; '), 'a=1; added=3; kept=1; secret=h');
  win.destroy();
  server.close();
});
