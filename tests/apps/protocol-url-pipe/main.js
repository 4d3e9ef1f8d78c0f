'use strict';

// Handlers that answer with another URL: the response of that URL reaches
// the page (redirects followed inside, an error status failing the load),
// a POST's upload goes with it, and the fetch is the chosen session's own
// request, which that session's webRequest listeners see and may cancel
// before it reaches the server.
const assert = require('node:assert');
const http = require('node:http');
const { protocol, session, BrowserWindow } = require('kestrune');
const { runWhenReady } = require('../support/gui');

protocol.registerSchemesAsPrivileged([
  { scheme: 'pipe', privileges: { standard: true, secure: true, supportFetchAPI: true } }
]);

const hits = [];
const server = http.createServer((req, res) => {
  const chunks = [];
  req.on('data', (c) => chunks.push(c));
  req.on('end', () => {
    hits.push(req.url);
    if (req.url === '/hop') { res.writeHead(302, { location: '/target' }); res.end(); return; }
    if (req.url === '/missing') { res.writeHead(404, { 'content-type': 'text/plain' }); res.end('not here'); return; }
    res.writeHead(200, { 'content-type': req.url === '/index.html' ? 'text/html' : 'text/plain', 'x-target': 'yes' });
    res.end(req.url === '/echo'
      ? `${req.method} ${Buffer.concat(chunks)} ${req.headers['content-type']}`
      : req.url === '/index.html' ? '<!doctype html><p>piped</p>' : `body of ${req.url}`);
  });
});

runWhenReady(async () => {
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const web = `http://127.0.0.1:${server.address().port}`;
  const other = session.fromPartition('pipe-other');
  protocol.registerHttpProtocol('pipe', (req, callback) => {
    const { pathname } = new URL(req.url);
    if (pathname === '/bad-url') { callback({ url: 'not a url' }); return; }
    if (pathname === '/echo') { callback({ url: `${web}/echo`, method: 'POST', uploadData: { contentType: 'text/x-sent', data: 'sent' } }); return; }
    if (pathname === '/echo-half') { callback({ url: `${web}/echo`, method: 'POST', uploadData: { data: 'alone' } }); return; }
    if (pathname === '/other-session') { callback({ url: `${web}/target`, session: other }); return; }
    callback({ url: web + pathname });
  });

  const win = new BrowserWindow({ show: false });
  await win.loadURL('pipe://ui/index.html');
  const run = (code) => win.webContents.mainFrame.executeJavaScript(
    `(async () => { ${code} })().then((v) => v, (e) => 'rejected ' + e.name + ': ' + e.message)`);
  assert.strictEqual(await run('return document.body.textContent'), 'piped');

  const seen = { default: [], other: [] };
  session.defaultSession.webRequest.onBeforeRequest((d, callback) => {
    seen.default.push(`${new URL(d.url).pathname} ${d.resourceType} ${'webContents' in d}`);
    callback({ cancel: new URL(d.url).pathname === '/cancelled' });
  });
  other.webRequest.onBeforeRequest((d, callback) => {
    seen.other.push(new URL(d.url).pathname);
    callback({});
  });

  // [script, page result, server hits, requests the default session's listener saw]
  const cases = [
    ["const r = await fetch('/target'); return [r.status, r.headers.get('x-target'), await r.text()].join('|')",
      '200|yes|body of /target', ['/target'], ['/target other false']],
    ["const r = await fetch('/hop'); return [r.redirected, await r.text()].join('|')",
      'false|body of /target', ['/hop', '/target'], ['/hop other false', '/target other false']],
    ["await fetch('/missing')", 'rejected TypeError: Failed to fetch', ['/missing'], ['/missing other false']],
    ["return await (await fetch('/echo', { method: 'POST', body: 'ignored' })).text()",
      'POST sent text/x-sent', ['/echo'], ['/echo other false']],
    // Without its content type the upload is not sent.
    ["return (await (await fetch('/echo-half', { method: 'POST', body: 'x' })).text()).split(' ').slice(0, 2).join('|')",
      'POST|', ['/echo'], ['/echo other false']],
    ["await fetch('/bad-url')", 'rejected TypeError: Failed to fetch', [], []],
    // The request is the default session's, so its cancel keeps it from the server.
    ["await fetch('/cancelled')", 'rejected TypeError: Failed to fetch', [], ['/cancelled other false']],
    ["return await (await fetch('/other-session')).text()", 'body of /target', ['/target'], []]
  ];
  for (const [script, expected, serverHits, listenerSaw] of cases) {
    hits.length = 0;
    seen.default.length = 0;
    seen.other.length = 0;
    assert.strictEqual(await run(script), expected, script);
    assert.deepStrictEqual(hits, serverHits, script);
    assert.deepStrictEqual(seen.default, listenerSaw, script);
    assert.deepStrictEqual(seen.other, script.includes('other-session') ? ['/target'] : [], script);
  }
  session.defaultSession.webRequest.onBeforeRequest(null);
  other.webRequest.onBeforeRequest(null);
  win.destroy();
  server.close();
});
