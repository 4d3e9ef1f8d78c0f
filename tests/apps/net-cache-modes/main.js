'use strict';

// What a request asks of the session's HTTP cache: by default a fresh
// stored response answers; "reload" goes to the network without
// validators and stores what comes; "no-cache" asks the server whether
// the stored one still holds; "no-store" neither reads nor writes the
// cache; "force-cache" takes a stored response however old it is, and
// "only-if-cached" too, failing without sending anything when none is
// stored. A page's reload asks the server whether its stored document
// holds; reloaded ignoring the cache, it loads its document afresh.
const assert = require('node:assert');
const http = require('node:http');
const { app, net, webContents } = require('kestrune');
const { failNow } = require('../support/check');

app.whenReady().then(async () => {
  const seen = [];
  let version = 0;
  const server = http.createServer((req, res) => {
    seen.push({ url: req.url, validator: req.headers['if-none-match'] || null,
      cacheControl: req.headers['cache-control'] || null });
    if (req.url.startsWith('/old')) {
      // Stale at once: only the modes that ignore freshness take it as is.
      version += 1;
      res.writeHead(200, { 'Content-Type': 'text/plain', 'Cache-Control': 'max-age=0' });
      res.end(`v${version}`);
      return;
    }
    if (req.headers['if-none-match'] === `"v${version}"`) {
      res.writeHead(304, { ETag: `"v${version}"`, 'Cache-Control': 'max-age=3600' });
      res.end();
      return;
    }
    version += 1;
    res.writeHead(200, { 'Content-Type': 'text/html', ETag: `"v${version}"`,
      'Cache-Control': 'max-age=3600' });
    res.end(`<title>v${version}</title>v${version}`);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const url = `http://127.0.0.1:${server.address().port}`;
  // only-if-cached asks for same-origin mode, as it does in pages.
  const options = (cache) => (!cache ? {} : cache === 'only-if-cached'
    ? { cache, mode: 'same-origin' } : { cache });
  const get = async (path, cache) => (await net.fetch(`${url}${path}`, options(cache))).text();

  // [cache mode, body answered, what reached the server (its validator)].
  const steps = [
    [undefined, 'v1', [null]],
    [undefined, 'v1', []],
    ['reload', 'v2', [null]],
    [undefined, 'v2', []],
    ['no-cache', 'v2', ['"v2"']],
    ['no-store', 'v3', [null]],
    // What no-store fetched was not kept: the stored one answers.
    [undefined, 'v2', []],
  ];
  for (const [cache, body, validators] of steps) {
    seen.length = 0;
    const text = await get('/data', cache);
    assert.deepStrictEqual([text.slice(-2), seen.map((s) => s.validator)], [body, validators],
      `cache: ${cache}`);
  }

  // [path, cache mode, body or the error, what reached the server].
  seen.length = 0;
  const old = await get('/old');
  const stale = [
    ['/old', undefined, 'fresh', ['/old']],
    ['/old', 'force-cache', 'stored', []],
    ['/old', 'only-if-cached', 'stored', []],
    ['/old-never', 'only-if-cached', 'net::ERR_CACHE_MISS', []],
    // Nothing stored: force-cache goes to the network (without what it
    // told the cache) and keeps what comes.
    ['/old-new', 'force-cache', 'fresh', ['/old-new']],
    ['/old-new', 'only-if-cached', 'stored', []],
  ];
  let stored = old;
  for (const [path, cache, expected, urls] of stale) {
    seen.length = 0;
    let text;
    try {
      text = await get(path, cache);
    } catch (error) {
      text = error.message;
    }
    const answered = text === stored ? 'stored' : text === `v${version}` ? 'fresh' : text;
    assert.deepStrictEqual([answered, seen.map((s) => s.url)], [expected, urls],
      `${path} ${cache}: ${answered} ${JSON.stringify(seen)}`);
    assert.ok(seen.every((s) => s.cacheControl === null), `${path} ${cache}: ${JSON.stringify(seen)}`);
    if (answered === 'fresh') stored = text;
  }
  // The request's own Cache-Control goes out as it was.
  seen.length = 0;
  await (await net.fetch(`${url}/old-own`, { cache: 'force-cache',
    headers: { 'Cache-Control': 'no-transform' } })).text();
  assert.deepStrictEqual(seen.map((s) => s.cacheControl), ['no-transform']);
  // A partition in memory stores nothing: only-if-cached never loads.
  const { session } = require('kestrune');
  const memory = session.fromPartition('in-memory-cache');
  seen.length = 0;
  await (await memory.fetch(`${url}/old-mem`)).text();
  await assert.rejects(memory.fetch(`${url}/old-mem`, options('only-if-cached')),
    { message: 'net::ERR_CACHE_MISS' });
  assert.deepStrictEqual(seen.map((s) => s.url), ['/old-mem']);

  // A page's document.
  const contents = webContents.create();
  const loaded = () => new Promise((resolve) => contents.once('did-finish-load', resolve));
  await contents.loadURL(`${url}/page`);
  const first = contents.getTitle();
  seen.length = 0;
  let done = loaded();
  contents.reload();
  await done;
  assert.deepStrictEqual([contents.getTitle(), seen.map((s) => s.validator)],
    [first, [`"${first}"`]]);
  seen.length = 0;
  done = loaded();
  contents.reloadIgnoringCache();
  await done;
  assert.deepStrictEqual([seen.map((s) => [s.url, s.validator]), contents.getTitle()],
    [[['/page', null]], `v${version}`]);
  assert.notStrictEqual(contents.getTitle(), first);
  // The loadURL option does the same.
  seen.length = 0;
  await contents.loadURL(`${url}/page`, { reloadIgnoringCache: true });
  assert.deepStrictEqual(seen.map((s) => s.url), ['/page']);
  contents.destroy();
  server.close();
  app.quit();
}).catch(failNow);
