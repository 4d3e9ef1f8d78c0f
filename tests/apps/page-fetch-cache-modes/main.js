'use strict';

// A page's fetch() and Request take the web's cache modes and the network
// load honours them: by default a fresh stored response answers, "reload"
// goes to the network without validators, "no-cache" asks the server
// whether the stored one holds, "no-store" neither reads nor writes the
// cache, "force-cache" takes a stored response however old, and
// "only-if-cached" as well, failing without a request when nothing is
// stored. Unknown modes, and "only-if-cached" outside same-origin mode, are
// TypeErrors before anything is sent.
const assert = require('node:assert');
const http = require('node:http');
const { app, webContents } = require('kestrune');
const { failNow } = require('../support/check');

app.whenReady().then(async () => {
  const seen = [];
  let version = 0;
  const server = http.createServer((req, res) => {
    if (req.url === '/page') {
      res.writeHead(200, { 'Content-Type': 'text/html', 'Cache-Control': 'no-store' });
      res.end('<title>page</title>');
      return;
    }
    seen.push({ url: req.url, validator: req.headers['if-none-match'] || null });
    if (req.url.startsWith('/old')) {
      // Stale at once, and known by its validator.
      if (req.headers['if-none-match'] === `"old${version}"`) {
        res.writeHead(304, { ETag: `"old${version}"`, 'Cache-Control': 'max-age=0' });
        res.end();
        return;
      }
      version += 1;
      res.writeHead(200, { 'Content-Type': 'text/plain', 'Cache-Control': 'max-age=0',
        ETag: `"old${version}"` });
      res.end(`v${version}`);
      return;
    }
    if (req.headers['if-none-match'] === `"v${version}"`) {
      res.writeHead(304, { ETag: `"v${version}"`, 'Cache-Control': 'max-age=3600' });
      res.end();
      return;
    }
    version += 1;
    res.writeHead(200, { 'Content-Type': 'text/plain', ETag: `"v${version}"`,
      'Cache-Control': 'max-age=3600' });
    res.end(`v${version}`);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const url = `http://127.0.0.1:${server.address().port}`;
  const contents = webContents.create();
  await contents.loadURL(`${url}/page`);
  const run = (code) => contents.executeJavaScript(code);

  // [cache mode, through Request or straight to fetch, body, validators the
  // server saw].
  const steps = [
    [undefined, false, 'v1', [null]],
    [undefined, false, 'v1', []],
    ['default', true, 'v1', []],
    ['reload', false, 'v2', [null]],
    [undefined, true, 'v2', []],
    ['no-cache', false, 'v2', ['"v2"']],
    ['no-cache', true, 'v2', ['"v2"']],
    ['no-store', false, 'v3', [null]],
    // What no-store fetched was not kept: the stored one answers.
    [undefined, false, 'v2', []],
    ['reload', true, 'v4', [null]],
  ];
  for (const [cache, viaRequest, body, validators] of steps) {
    seen.length = 0;
    const init = JSON.stringify(cache ? { cache } : {});
    const text = await run(viaRequest
      ? `fetch(new Request('/data', ${init})).then((r) => r.text())`
      : `fetch('/data', ${init}).then((r) => r.text())`);
    assert.deepStrictEqual([text, seen.map((s) => s.validator)], [body, validators],
      `cache: ${cache}, through Request: ${viaRequest}`);
  }

  // [path, cache mode, body (or how the fetch failed), validators seen].
  const fetchText = (path, cache) => run(`fetch('${path}', ${JSON.stringify(cache === 'only-if-cached'
    ? { cache, mode: 'same-origin' } : { cache })}).then((r) => r.text(), (e) => e.name + ': ' + e.message)`);
  seen.length = 0;
  const old = await fetchText('/old', 'default');
  const stale = [
    ['/old', 'force-cache', old, []],
    ['/old', 'only-if-cached', old, []],
    ['/old-never', 'only-if-cached', 'TypeError: Failed to fetch', []],
    // What the modes took stays stale: the default mode asks the server.
    ['/old', 'default', old, [`"old${version}"`]],
  ];
  for (const [path, cache, body, validators] of stale) {
    seen.length = 0;
    assert.deepStrictEqual([await fetchText(path, cache), seen.map((s) => s.validator)],
      [body, validators], `${path} ${cache} ${JSON.stringify(seen)}`);
  }

  // The getter gives the mode back (also of a clone and of a Request made
  // from another); bad modes throw TypeErrors and send nothing.
  const modes = await run(`(() => {
    const out = [new Request('/x').cache];
    for (const cache of ['default', 'no-store', 'reload', 'no-cache', 'force-cache'])
      out.push(new Request('/x', { cache }).cache);
    const same = new Request('/x', { cache: 'only-if-cached', mode: 'same-origin' });
    out.push(same.cache, same.clone().cache, new Request(same).cache);
    return out;
  })()`);
  assert.deepStrictEqual(modes, ['default', 'default', 'no-store', 'reload', 'no-cache',
    'force-cache', 'only-if-cached', 'only-if-cached', 'only-if-cached']);
  seen.length = 0;
  const errors = await run(`(async () => {
    const out = [];
    const tries = [
      () => new Request('/data', { cache: 'bogus' }),
      () => new Request('/data', { cache: 'Reload' }),
      () => new Request('/data', { cache: 'only-if-cached' }),
      () => new Request('/data', { cache: 'only-if-cached', mode: 'no-cors' }),
      () => fetch('/data', { cache: 'only-if-cached', mode: 'cors' }),
      () => fetch('/data', { cache: '' }),
    ];
    for (const attempt of tries) {
      try { await attempt(); out.push('no error'); } catch (e) { out.push(e.constructor.name); }
    }
    return out;
  })()`);
  assert.deepStrictEqual(errors, Array(6).fill('TypeError'));
  assert.deepStrictEqual(seen, []);

  contents.destroy();
  server.close();
  app.quit();
}).catch(failNow);
