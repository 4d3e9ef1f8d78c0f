'use strict';

// What a request asks of the session's HTTP cache: by default a fresh
// stored response answers; "reload" goes to the network without
// validators and stores what comes; "no-cache" asks the server whether
// the stored one still holds; "no-store" neither reads nor writes the
// cache. A page's reload asks the server whether its stored document
// holds; reloaded ignoring the cache, it loads its document afresh.
const assert = require('node:assert');
const http = require('node:http');
const { app, net, webContents } = require('kestrune');
const { failNow } = require('../support/check');

app.whenReady().then(async () => {
  const seen = [];
  let version = 0;
  const server = http.createServer((req, res) => {
    seen.push({ url: req.url, validator: req.headers['if-none-match'] || null });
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
  const get = async (path, cache) => (await net.fetch(`${url}${path}`, cache ? { cache } : {})).text();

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
