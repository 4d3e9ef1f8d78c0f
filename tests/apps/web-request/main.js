'use strict';

// session.webRequest against a loopback server: the listeners' argument
// forms and errors, what each event sees of page loads, subresources,
// fetch and XHR (keys in order), and what blocking answers do: cancel
// (nothing reaches the server), redirect, request and response headers.
const assert = require('node:assert');
const http = require('node:http');
const { BrowserWindow, net, session } = require('kestrune');
const { runWhenReady, withTimeout, waitFor } = require('../support/gui');

// 1x1 PNG.
const png = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC', 'base64');

const hits = new Map();
const seenHeaders = new Map();
const server = http.createServer((req, res) => {
  const { pathname } = new URL(req.url, 'http://x');
  hits.set(pathname, (hits.get(pathname) || 0) + 1);
  seenHeaders.set(pathname, req.headers);
  const chunks = [];
  req.on('data', (c) => chunks.push(c));
  req.on('end', () => {
    const body = Buffer.concat(chunks).toString();
    const cors = { 'access-control-allow-origin': '*' };
    switch (pathname) {
      case '/page.html':
        res.writeHead(200, { 'content-type': 'text/html' });
        res.end('<!doctype html><link rel="stylesheet" href="style.css"><img src="dot.png">' +
          '<script src="app.js"></script><iframe src="frame.html"></iframe>');
        return;
      case '/style.css': res.writeHead(200, { 'content-type': 'text/css' }); res.end('p { color: red }'); return;
      case '/app.js': res.writeHead(200, { 'content-type': 'text/javascript' }); res.end('window.ran = true;'); return;
      case '/dot.png': res.writeHead(200, { 'content-type': 'image/png' }); res.end(png); return;
      case '/frame.html': res.writeHead(200, { 'content-type': 'text/html' }); res.end('<p>frame</p>'); return;
      case '/two-cookies':
        res.setHeader('Set-Cookie', ['a=1', 'b=2']);
        res.setHeader('Content-Disposition', 'attachment; filename="r\u00e9sum\u00e9.txt"; filename*=UTF-8\'\'r%C3%A9sum%C3%A9.txt');
        res.writeHead(200, { 'content-type': 'text/plain' });
        res.end('two');
        return;
      case '/server-redirect': res.writeHead(302, { location: '/echo' }); res.end(); return;
      case '/events': res.writeHead(200, { 'content-type': 'text/event-stream' }); res.end('data: hi\n\n'); return;
      default:
        res.writeHead(200, { 'content-type': 'application/json', ...cors });
        res.end(JSON.stringify({ path: pathname, method: req.method, body,
          added: req.headers['x-added'] || null, removed: req.headers['x-remove'] || null }));
    }
  });
});

runWhenReady(async () => {
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;
  const { webRequest } = session.defaultSession;
  assert.strictEqual(webRequest, session.defaultSession.webRequest);
  const other = session.fromPartition('other-web-request');
  assert.notStrictEqual(other.webRequest, webRequest);
  const events = ['onBeforeRequest', 'onBeforeSendHeaders', 'onSendHeaders', 'onHeadersReceived',
    'onResponseStarted', 'onBeforeRedirect', 'onCompleted', 'onErrorOccurred'];
  for (const name of events) assert.strictEqual(typeof webRequest[name], 'function', name);

  // --- argument forms --------------------------------------------------------
  const noop = () => {};
  const argumentCases = [
    [[{ urls: 'x' }, noop], "Parameter 'filter' must have property 'urls'."],
    [[{}, noop], "Parameter 'filter' must have property 'urls'."],
    [[{ urls: [1] }, noop], "Parameter 'filter' must have property 'urls'."],
    [[{ urls: ['no-separator'] }, noop], 'Invalid url pattern no-separator: Missing scheme separator.'],
    // The first in byte order is the one reported.
    [[{ urls: ['http://b', 'http://a'] }, noop], 'Invalid url pattern http://a: Empty path.'],
    [[{ urls: ['1ttp://x/'] }, noop], 'Invalid url pattern 1ttp://x/: Invalid scheme.'],
    [[{ urls: ['http:x/'] }, noop], 'Invalid url pattern http:x/: Wrong scheme type.'],
    [[{ urls: ['http:///'] }, noop], 'Invalid url pattern http:///: Host can not be empty.'],
    [[{ urls: ['http://a*b/'] }, noop], 'Invalid url pattern http://a*b/: Invalid host wildcard.'],
    [[{ urls: ['http://a:99999/'] }, noop], 'Invalid url pattern http://a:99999/: Invalid port.'],
    [[{ urls: ['http://a b/'] }, noop], 'Invalid url pattern http://a b/: Invalid host.'],
    [[{ urls: [], types: ['other'] }, noop], 'Invalid type other'],
    [[{ urls: [], types: ['xhr', 'bogus'] }, noop], 'Invalid type bogus'],
    // A bad filter is reported even for a removal.
    [[{ urls: ['bad'] }, null], 'Invalid url pattern bad: Missing scheme separator.'],
    [[{ urls: [] }], 'Must pass null or a Function'],
    [[undefined], 'Must pass null or a Function'],
    [[], 'Must pass null or a Function'],
    [['string'], 'Must pass null or a Function'],
    [[{ urls: [] }, 5], 'Must pass null or a Function']
  ];
  for (const [args, message] of argumentCases) {
    assert.throws(() => webRequest.onBeforeRequest(...args), { name: 'TypeError', message }, JSON.stringify(args));
  }
  // Accepted forms: removal with nothing registered, a string as types (ignored).
  webRequest.onBeforeRequest(null);
  webRequest.onBeforeRequest({ urls: ['<all_urls>'], types: 'image' }, null);
  assert.throws(() => webRequest.onBeforeRequest.call({}, noop));

  const win = new BrowserWindow({ show: false });
  const wc = win.webContents;
  const run = (code) => wc.mainFrame.executeJavaScript(
    `(async () => { ${code} })().then((v) => v, (e) => 'rejected ' + e.name + ': ' + e.message)`);

  // --- a page load: every event, every resource type -------------------------
  const log = [];
  const details = new Map();
  for (const name of events) {
    const blocking = ['onBeforeRequest', 'onBeforeSendHeaders', 'onHeadersReceived'].includes(name);
    webRequest[name]((d, callback) => {
      const path = new URL(d.url).pathname;
      log.push(`${path} ${name} ${d.resourceType}`);
      details.set(`${path} ${name}`, d);
      if (blocking) callback({});
    });
  }
  await wc.loadURL(`${origin}/page.html`);
  await waitFor(() => log.filter((l) => l.endsWith('onCompleted ' + 'subFrame') || l.includes('/frame.html onCompleted')).length === 1, 'the frame');
  await waitFor(() => ['/style.css', '/dot.png', '/app.js'].every((p) => log.includes(`${p} onCompleted ${{
    '/style.css': 'stylesheet', '/dot.png': 'image', '/app.js': 'script' }[p]}`)), 'the subresources');
  const sequence = (path, type) => ['onBeforeRequest', 'onBeforeSendHeaders', 'onSendHeaders', 'onHeadersReceived',
    'onResponseStarted', 'onCompleted'].map((e) => `${path} ${e} ${type}`);
  for (const [path, type] of [['/page.html', 'mainFrame'], ['/style.css', 'stylesheet'], ['/dot.png', 'image'],
    ['/app.js', 'script'], ['/frame.html', 'subFrame']]) {
    assert.deepStrictEqual(log.filter((l) => l.startsWith(path + ' ')), sequence(path, type), path);
  }

  // Keys in order, per event, for a POST by fetch.
  log.length = 0;
  details.clear();
  assert.strictEqual(await run(`const r = await fetch('/echo', { method: 'POST', body: 'pay\\u00e9', headers: { 'X-Custom': 'c' } }); return (await r.json()).body`), 'pay\u00e9');
  await waitFor(() => details.has('/echo onCompleted'), 'the fetch');
  const base = ['id', 'url', 'method', 'timestamp', 'resourceType'];
  const page = ['frame', 'webContents', 'webContentsId', 'referrer', 'uploadData'];
  const response = ['fromCache', 'statusLine', 'statusCode', 'responseHeaders'];
  // The server's address comes with the response.
  const expectedKeys = {
    onBeforeRequest: [...base, ...page],
    onBeforeSendHeaders: [...base, ...page, 'requestHeaders'],
    onSendHeaders: [...base, ...page, 'requestHeaders'],
    onHeadersReceived: [...base, 'ip', ...response, ...page],
    onResponseStarted: [...base, 'ip', ...response, ...page],
    onCompleted: [...base, 'ip', ...response, ...page, 'error']
  };
  let id;
  for (const [name, keys] of Object.entries(expectedKeys)) {
    const d = details.get(`/echo ${name}`);
    assert.deepStrictEqual(Object.keys(d), keys, name);
    id = id || d.id;
    assert.strictEqual(d.id, id, `${name}: one id for the request`);
    assert.strictEqual(d.url, `${origin}/echo`);
    assert.strictEqual(d.method, 'POST');
    assert.strictEqual(d.resourceType, 'xhr');
    assert.ok(Math.abs(d.timestamp - Date.now()) < 60000, `${name}: timestamp`);
    assert.strictEqual(d.webContents, wc);
    assert.strictEqual(d.webContentsId, wc.id);
    assert.strictEqual(d.frame, wc.mainFrame);
    assert.strictEqual(d.referrer, `${origin}/page.html`);
    if (keys.includes('ip')) assert.strictEqual(d.ip, '127.0.0.1', `${name}: ip`);
    assert.deepStrictEqual(d.uploadData.map((e) => [e.type, Buffer.from(e.bytes).toString()]), [['rawData', 'pay\u00e9']]);
  }
  const sent = details.get('/echo onBeforeSendHeaders').requestHeaders;
  assert.strictEqual(sent[Object.keys(sent).find((k) => k.toLowerCase() === 'x-custom')], 'c');
  const completed = details.get('/echo onCompleted');
  assert.strictEqual(completed.error, 'net::OK');
  assert.strictEqual(completed.statusCode, 200);
  assert.strictEqual(completed.statusLine, 'HTTP/1.1 200 OK');
  assert.strictEqual(completed.fromCache, false);
  assert.deepStrictEqual(completed.responseHeaders['Content-Type'] || completed.responseHeaders['content-type'], ['application/json']);

  // A GET has no uploadData; an XHR is "xhr" too.
  details.clear();
  assert.strictEqual(await run(`const x = new XMLHttpRequest(); x.open('GET', '/xhr'); await new Promise((r) => { x.onloadend = r; x.send(); }); return x.status`), 200);
  await waitFor(() => details.has('/xhr onCompleted'), 'the XHR');
  assert.strictEqual(details.get('/xhr onBeforeRequest').resourceType, 'xhr');
  assert.ok(!('uploadData' in details.get('/xhr onBeforeRequest')));

  // An event stream's request is the page's too.
  details.clear();
  assert.strictEqual(await run(`return await new Promise((resolve) => { const es = new EventSource('/events');
    es.onmessage = (e) => { es.close(); resolve(e.data); }; })`), 'hi');
  await waitFor(() => details.has('/events onResponseStarted'), 'the event stream');
  assert.strictEqual(details.get('/events onBeforeRequest').resourceType, 'xhr');
  assert.strictEqual(details.get('/events onBeforeRequest').webContents, wc);

  // Header lines under their names as received, values of one name together.
  details.clear();
  assert.strictEqual(await run(`return (await fetch('/two-cookies')).status`), 200);
  await waitFor(() => details.has('/two-cookies onCompleted'), 'two cookies');
  const headers = details.get('/two-cookies onHeadersReceived').responseHeaders;
  const named = (name) => headers[Object.keys(headers).find((k) => k.toLowerCase() === name)];
  assert.deepStrictEqual(named('set-cookie').map((v) => v.split(';')[0]), ['a=1', 'b=2']);
  assert.deepStrictEqual(named('content-disposition'), [' attachment; filename="r\u00e9sum\u00e9.txt"']);

  // A network redirect: onBeforeRedirect with the target, then the target.
  log.length = 0;
  details.clear();
  assert.strictEqual(await run(`const r = await fetch('/server-redirect'); return (await r.json()).path + '|' + r.redirected`), '/echo|true');
  await waitFor(() => details.has('/echo onCompleted'), 'the redirect target');
  const redirect = details.get('/server-redirect onBeforeRedirect');
  assert.strictEqual(redirect.redirectURL, `${origin}/echo`);
  assert.strictEqual(redirect.statusCode, 302);
  assert.deepStrictEqual(Object.keys(redirect), [...base, 'ip', ...response, 'frame', 'webContents', 'webContentsId',
    'referrer', 'redirectURL']);
  assert.strictEqual(redirect.ip, '127.0.0.1');
  assert.strictEqual(details.get('/echo onBeforeRequest').id, redirect.id);
  assert.deepStrictEqual(log.filter((l) => l.startsWith('/server-redirect ')).map((l) => l.split(' ')[1]),
    ['onBeforeRequest', 'onBeforeSendHeaders', 'onSendHeaders', 'onHeadersReceived', 'onBeforeRedirect']);

  for (const name of events) webRequest[name](null);

  // --- blocking answers --------------------------------------------------------
  const errors = [];
  const errorKeys = new Map();
  webRequest.onErrorOccurred((d) => {
    errors.push(`${new URL(d.url).pathname} ${d.error}`);
    errorKeys.set(new URL(d.url).pathname, Object.keys(d));
  });
  webRequest.onBeforeRequest((d, callback) => {
    const path = new URL(d.url).pathname;
    if (path === '/blocked') callback({ cancel: true, redirectURL: `${origin}/never` });
    else if (path === '/blocked-later') setTimeout(() => callback({ cancel: 'yes' }), 20);
    else if (path === '/move') callback({ redirectURL: `${origin}/moved` });
    else if (path === '/unchanged') callback('not an object');
    else if (path === '/twice') {
      callback({});
      assert.throws(() => callback({ cancel: true }), { message: 'One-time callback was called more than once' });
    } else if (path === '/no-argument') {
      assert.throws(() => callback(), { name: 'TypeError', message: 'Insufficient number of arguments.' });
    } else callback({ redirectURL: 5 });
  });
  webRequest.onBeforeSendHeaders({ urls: [`${origin}/headers*`] }, (d, callback) => {
    // Listeners may set what pages may not (Cookie), but not what frames
    // the message (Host).
    const requestHeaders = { ...d.requestHeaders, 'X-Added': 'by listener', 'X-Number': 5, Cookie: 'from=listener', Host: 'evil.test' };
    for (const name of Object.keys(requestHeaders)) if (name.toLowerCase() === 'x-remove') delete requestHeaders[name];
    callback({ requestHeaders });
  });
  webRequest.onHeadersReceived({ urls: [`${origin}/response*`] }, (d, callback) => {
    const path = new URL(d.url).pathname;
    if (path === '/response-rewrite') {
      callback({ statusLine: 'HTTP/1.1 201 Made Up', responseHeaders: { 'X-Injected': ['one', 'two'], 'Access-Control-Allow-Origin': '*', 'Access-Control-Expose-Headers': 'X-Injected', 'Content-Type': 'application/json' } });
    } else if (path === '/response-status-only') {
      callback({ statusLine: 'HTTP/1.1 500 Ignored' });
    } else if (path === '/response-redirect') {
      callback({ statusLine: 'HTTP/1.1 302 Found', responseHeaders: { Location: `${origin}/redirected-by-headers` } });
    } else callback({ cancel: 1 });
  });
  const answerCases = [
    // [script, result, server hits of the first path]
    ["await fetch('/blocked')", 'rejected TypeError: Failed to fetch', ['/blocked', 0]],
    ["await fetch('/blocked-later')", 'rejected TypeError: Failed to fetch', ['/blocked-later', 0]],
    ["const r = await fetch('/move', { method: 'POST', body: 'kept' }); const j = await r.json(); return [j.path, j.method, j.body, r.redirected].join('|')",
      '/moved|POST|kept|true', ['/move', 0]],
    ["return (await (await fetch('/unchanged')).json()).path", '/unchanged', ['/unchanged', 1]],
    ["return (await (await fetch('/twice')).json()).path", '/twice', ['/twice', 1]],
    ["return (await (await fetch('/other')).json()).path", '/other', ['/other', 1]],
    ["const j = await (await fetch('/headers', { headers: { 'X-Remove': 'gone' } })).json(); return [j.added, j.removed].join('|')",
      'by listener|', ['/headers', 1]],
    ["const r = await fetch('/response-rewrite'); return [r.status, r.statusText, r.headers.get('x-injected')].join('|')",
      '201|Made Up|one, two', ['/response-rewrite', 1]],
    ["const r = await fetch('/response-status-only'); return r.status", 200, ['/response-status-only', 1]],
    ["const r = await fetch('/response-redirect'); return (await r.json()).path + '|' + r.redirected", '/redirected-by-headers|true', ['/response-redirect', 1]],
    ["await fetch('/response-cancelled')", 'rejected TypeError: Failed to fetch', ['/response-cancelled', 1]]
  ];
  for (const [script, expected, [path, count]] of answerCases) {
    assert.strictEqual(await run(script), expected, script);
    assert.strictEqual(hits.get(path) || 0, count, `${path} reached the server ${hits.get(path) || 0} times`);
  }
  assert.strictEqual(seenHeaders.get('/headers')['x-number'], undefined);
  assert.strictEqual(seenHeaders.get('/headers').cookie, 'from=listener');
  assert.strictEqual(seenHeaders.get('/headers').host, new URL(origin).host);
  await waitFor(() => errors.length >= 3, 'the errors');
  assert.deepStrictEqual(errors.filter((e) => !e.startsWith('/favicon')),
    ['/blocked net::ERR_BLOCKED_BY_CLIENT', '/blocked-later net::ERR_BLOCKED_BY_CLIENT', '/response-cancelled net::ERR_BLOCKED_BY_CLIENT']);
  // Cancelled before and after the response came.
  const pageKeys = ['frame', 'webContents', 'webContentsId', 'referrer'];
  assert.deepStrictEqual(errorKeys.get('/blocked'), [...base, ...pageKeys, 'error']);
  assert.deepStrictEqual(errorKeys.get('/response-cancelled'), [...base, 'ip', ...response, ...pageKeys, 'error']);
  // A listener that never answers: its request waits; the page can give up.
  webRequest.onBeforeRequest({ urls: [`${origin}/never-answered`] }, () => {});
  assert.strictEqual(await run("const c = new AbortController(); setTimeout(() => c.abort(), 100); await fetch('/never-answered', { signal: c.signal })"),
    'rejected AbortError: signal is aborted without reason');
  assert.strictEqual(hits.get('/never-answered') || 0, 0);
  for (const name of events) webRequest[name](null);

  // --- filters ---------------------------------------------------------------
  const filterCases = [
    // [filter, paths the listener sees of /page.html's load]
    [{ urls: [`${origin}/*.png`] }, ['/dot.png']],
    [{ urls: ['*://127.0.0.1/*.css'] }, ['/style.css']],
    [{ urls: ['http://*.0.0.1/page*'] }, ['/page.html']],
    [{ urls: ['<all_urls>'], types: ['script', 'subFrame'] }, ['/app.js', '/frame.html']],
    [{ urls: [], types: ['mainFrame'] }, ['/page.html']],
    [{ urls: ['http://localhost/*'] }, []],
    [{ urls: [`${origin.replace(/\d+$/, '1')}/*`] }, []]
  ];
  for (const [filter, expected] of filterCases) {
    const seen = [];
    webRequest.onBeforeRequest(filter, (d, callback) => { seen.push(new URL(d.url).pathname); callback({}); });
    let done = 0;
    webRequest.onCompleted((d) => { if (['/frame.html', '/app.js', '/dot.png', '/style.css'].includes(new URL(d.url).pathname)) done++; });
    await wc.loadURL(`${origin}/page.html`);
    await waitFor(() => done >= 4, 'the page load');
    assert.deepStrictEqual(seen.filter((p) => p !== '/favicon.ico').sort(), [...expected].sort(), JSON.stringify(filter));
  }
  // Replacing a listener replaces its filter too; null removes it.
  const seen = [];
  webRequest.onBeforeRequest({ urls: ['http://nowhere.test/*'] }, () => seen.push('old'));
  webRequest.onBeforeRequest((d, callback) => { seen.push('new'); callback({}); });
  await run("await fetch('/replaced')");
  webRequest.onBeforeRequest(null);
  await run("await fetch('/removed')");
  assert.deepStrictEqual(seen, ['new']);

  // Another session's listeners see none of this session's requests.
  let otherSaw = 0;
  other.webRequest.onBeforeRequest((d, callback) => { otherSaw++; callback({ cancel: true }); });
  assert.strictEqual(await run("return (await (await fetch('/not-other')).json()).path"), '/not-other');
  assert.strictEqual(otherSaw, 0);
  for (const name of events) webRequest[name](null);

  // --- the net module's requests ---------------------------------------------
  // They meet the listeners of their session as pages' requests do, and go
  // on to the network untouched once the listeners are gone.
  const netGet = (path, ses) => new Promise((resolve) => {
    const request = net.request({ url: `${origin}${path}`, session: ses });
    request.on('response', (response) => {
      let body = '';
      response.on('data', (chunk) => { body += chunk; });
      response.on('end', () => resolve(JSON.parse(body)));
    });
    request.on('error', (error) => resolve(error.message));
    request.end();
  });
  const netCases = [
    // [what, session, listeners to set, path, expected answer, server hits]
    ['no listener', webRequest, {}, '/net-plain', { path: '/net-plain', added: null }, 1],
    ['cancelled', webRequest,
      { onBeforeRequest: (d, callback) => callback({ cancel: true }) },
      '/net-cancel', 'net::ERR_BLOCKED_BY_CLIENT', 0],
    ['redirected', webRequest,
      { onBeforeRequest: (d, callback) => callback(d.url.endsWith('/net-from') ? { redirectURL: `${origin}/net-to` } : {}) },
      '/net-from', { path: '/net-to', added: null }, 0],
    ['header added', webRequest,
      { onBeforeSendHeaders: (d, callback) => callback({ requestHeaders: { ...d.requestHeaders, 'X-Added': 'yes' } }) },
      '/net-header', { path: '/net-header', added: 'yes' }, 1],
    ['listeners removed', webRequest, {}, '/net-after', { path: '/net-after', added: null }, 1],
    ["another session's listener", other.webRequest,
      { onBeforeRequest: (d, callback) => callback({ cancel: true }) },
      '/net-other', 'net::ERR_BLOCKED_BY_CLIENT', 0],
    ["the default session, beside the other's listener", webRequest, {}, '/net-beside',
      { path: '/net-beside', added: null }, 1]
  ];
  for (const [what, requests, listeners, path, expected, expectedHits] of netCases) {
    for (const name of events) requests[name](null);
    for (const [name, listener] of Object.entries(listeners)) requests[name](listener);
    const ses = requests === webRequest ? session.defaultSession : other;
    const answer = await netGet(path, ses);
    const got = typeof answer === 'string' ? answer : { path: answer.path, added: answer.added };
    assert.deepStrictEqual(got, expected, what);
    assert.strictEqual(hits.get(path) || 0, expectedHits, `${what}: server hits`);
  }
  for (const name of events) other.webRequest[name](null);
  win.destroy();
  server.close();
});
