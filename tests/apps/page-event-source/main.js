'use strict';

// The page's EventSource against loopback servers: events with types, ids
// and multi-line data, the reconnection after the stream ends (with the
// server's retry and Last-Event-ID), responses that end it for good,
// close(), and cross-origin streams under CORS with and without
// credentials.
const assert = require('node:assert');
const http = require('node:http');
const { BrowserWindow } = require('kestrune');
const { runWhenReady, withTimeout, waitFor } = require('../support/gui');

// Every stream request: its path, headers of interest, and whether it ended.
const requests = [];

function record(req, res) {
  const entry = { path: req.url, lastEventId: req.headers['last-event-id'] || null,
    accept: req.headers.accept, cookie: req.headers.cookie || '', origin: req.headers.origin || null, ended: false };
  requests.push(entry);
  res.on('close', () => { entry.ended = true; });
  return entry;
}

function stream(res, headers = {}) {
  res.writeHead(200, { 'Content-Type': 'text/event-stream', ...headers });
}

function pages(req, res) {
  const url = req.url;
  if (url === '/' || url === '/set-cookie') {
    if (url === '/set-cookie') res.setHeader('Set-Cookie', 'es=jar; Path=/');
    res.setHeader('Content-Type', 'text/html');
    res.end('<!doctype html><title>events</title><p>events');
    return;
  }
  record(req, res);
  if (url === '/stream') {
    stream(res);
    if (requests.filter((r) => r.path === '/stream').length === 1) {
      // A first connection that ends after its events.
      res.end('retry: 50\n\n: a comment\n\ndata: one\n\nevent: custom\ndata: two\ndata: lines\nid: 7\n\n');
    } else {
      res.write('data: again\r\n\r\n');
    }
  } else if (url === '/wrong-type') {
    res.writeHead(200, { 'Content-Type': 'text/plain' });
    res.end('data: no\n\n');
  } else if (url === '/missing') {
    res.writeHead(404, { 'Content-Type': 'text/event-stream' });
    res.end('data: no\n\n');
  } else {
    res.writeHead(500);
    res.end();
  }
}

function other(req, res) {
  const entry = record(req, res);
  if (req.url.startsWith('/cors')) {
    const headers = { 'Access-Control-Allow-Origin': req.headers.origin };
    if (req.url.includes('credentials')) headers['Access-Control-Allow-Credentials'] = 'true';
    stream(res, headers);
    res.write(`data: cross ${entry.cookie}\n\n`);
  } else {
    // No CORS headers: the page may not read it.
    stream(res);
    res.write('data: hidden\n\n');
  }
}

function listen(server) {
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server.address().port)));
}

const kPageHelpers = `
  window.watch = (url, init) => {
    const es = init === undefined ? new EventSource(url) : new EventSource(url, init);
    const log = [];
    es.log = log;
    const note = (e) => log.push(e.type + ':' + es.readyState + (e.data === undefined ? '' :
      ':' + JSON.stringify(e.data) + ':' + e.lastEventId + ':' + (e.origin === location.origin ? 'own' : e.origin)));
    es.onopen = note;
    es.onmessage = note;
    es.addEventListener('custom', note);
    es.onerror = note;
    es.until = (count) => new Promise((resolve) => {
      const check = () => log.length >= count ? resolve(log) : setTimeout(check, 10);
      check();
    });
    return es;
  };
`;

runWhenReady(async () => {
  const server = http.createServer(pages);
  const port = await listen(server);
  const base = `http://127.0.0.1:${port}`;
  const crossServer = http.createServer(other);
  const crossPort = await listen(crossServer);
  const cross = `http://127.0.0.1:${crossPort}`;

  const win = new BrowserWindow({ show: false, webPreferences: { partition: 'page-event-source' } });
  await withTimeout(win.loadURL(`${base}/set-cookie`), 'the page');
  const run = (code) => withTimeout(win.webContents.mainFrame.executeJavaScript(
    `(async () => { ${kPageHelpers} ${code} })()`), code);

  // Events, the end of the first stream, and the reconnection that carries
  // the last id.
  const got = await run(`
    const es = watch('/stream');
    const start = [es.readyState, es.url, es.withCredentials, EventSource.CLOSED];
    const log = await es.until(6);
    es.close();
    return { start, log: log.slice(0, 6), state: es.readyState };
  `);
  assert.deepStrictEqual(got, {
    start: [0, `${base}/stream`, false, 2],
    log: ['open:1', 'message:1:"one"::own', 'custom:1:"two\\nlines":7:own', 'error:0', 'open:1',
      'message:1:"again":7:own'],
    state: 2,
  });
  const streams = requests.filter((r) => r.path === '/stream');
  assert.deepStrictEqual(streams.map((r) => [r.lastEventId, r.accept, r.cookie]),
    [[null, 'text/event-stream', 'es=jar'], ['7', 'text/event-stream', 'es=jar']]);
  // close() ended the open stream.
  await waitFor(() => streams[1].ended, 'the end of the closed stream');

  // Responses that are no event stream end it without another try.
  for (const path of ['/wrong-type', '/missing', 'no-such-scheme://x/']) {
    const log = await run(`const es = watch('${path}'); await es.until(1);
      await new Promise((resolve) => setTimeout(resolve, 300)); return es.log;`);
    assert.deepStrictEqual(log, ['error:2'], path);
    if (path.startsWith('/')) assert.strictEqual(requests.filter((r) => r.path === path).length, 1, path);
  }

  // Cross-origin: read only with the server's consent; cookies go only
  // with withCredentials (and the server's consent to those).
  const crossLogs = await run(`
    const plain = watch('${cross}/cors'); await plain.until(2); plain.close();
    const withCookies = watch('${cross}/cors?credentials', { withCredentials: true });
    await withCookies.until(2); withCookies.close();
    const refused = watch('${cross}/none'); await refused.until(1);
    return [plain.log, withCookies.withCredentials, withCookies.log, refused.log, refused.readyState];
  `);
  assert.deepStrictEqual(crossLogs, [
    ['open:1', `message:1:"cross ":${''}:${cross}`],
    true,
    ['open:1', `message:1:"cross es=jar"::${cross}`],
    ['error:2'], 2,
  ]);
  assert.strictEqual(requests.find((r) => r.path === '/cors').origin, base);

  // Bad URLs throw; the page going ends its streams.
  assert.strictEqual(await run(`try { new EventSource('http://['); return 'no error'; } catch (e) { return e.name + ': ' + e.message; }`),
    "SyntaxError: Failed to construct 'EventSource': Cannot open an EventSource to 'http://['. The URL is invalid.");
  await run(`window.kept = watch('/stream'); await window.kept.until(2);`);
  const kept = requests[requests.length - 1];
  await withTimeout(win.loadURL(`${base}/`), 'another page');
  await waitFor(() => kept.ended, 'the end of the stream of the page that went');

  win.destroy();
  server.close();
  crossServer.close();
});
