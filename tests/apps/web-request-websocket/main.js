'use strict';

// webRequest on WebSocket handshakes, against a small RFC 6455 server on
// loopback: the events a handshake goes through, request headers added by
// a listener reaching the server, the server's answer as listeners see it,
// and cancels at either end of the handshake failing the page's socket
// (one at the start never reaching the server).
const assert = require('node:assert');
const crypto = require('node:crypto');
const http = require('node:http');
const { BrowserWindow, session } = require('kestrune');
const { runWhenReady, waitFor } = require('../support/gui');

// Unmasked server frames; the client's are masked.
function frame(opcode, payload) {
  return Buffer.concat([Buffer.from([0x80 | opcode, payload.length]), payload]);
}

const upgrades = [];
const server = http.createServer((req, res) => {
  res.writeHead(200, { 'content-type': 'text/html' });
  res.end('<!doctype html><p>sockets</p>');
});
server.on('upgrade', (req, socket) => {
  upgrades.push({ url: req.url, added: req.headers['x-added'] || null });
  const accept = crypto.createHash('sha1')
    .update(req.headers['sec-websocket-key'] + '258EAFA5-E914-47DA-95CA-C5AB0DC85B11').digest('base64');
  socket.write(['HTTP/1.1 101 Switching Protocols', 'Upgrade: websocket', 'Connection: Upgrade',
    `Sec-WebSocket-Accept: ${accept}`, 'X-Server: loopback'].join('\r\n') + '\r\n\r\n');
  socket.on('error', () => {});
  // Echo one short text frame back, then close.
  socket.on('data', (data) => {
    const opcode = data[0] & 0x0f;
    const length = data[1] & 0x7f;
    const mask = data.subarray(2, 6);
    const payload = Buffer.from(data.subarray(6, 6 + length)).map((b, i) => b ^ mask[i % 4]);
    if (opcode === 1) socket.write(frame(1, Buffer.from('echo:' + payload.toString())));
    if (opcode === 8) { socket.write(frame(8, Buffer.from(payload))); socket.end(); }
  });
});

runWhenReady(async () => {
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const port = server.address().port;
  const origin = `http://127.0.0.1:${port}`;
  const { webRequest } = session.defaultSession;
  const win = new BrowserWindow({ show: false });
  await win.loadURL(`${origin}/page.html`);
  // Opens a socket, sends "hi" once open, and resolves with what it saw.
  const open = (path) => win.webContents.mainFrame.executeJavaScript(`new Promise((resolve) => {
    const log = [];
    const ws = new WebSocket('ws://127.0.0.1:${port}${path}');
    ws.onopen = () => { log.push('open'); ws.send('hi'); };
    ws.onmessage = (e) => { log.push(e.data); ws.close(1000); };
    ws.onerror = () => log.push('error');
    ws.onclose = (e) => { log.push('close ' + e.code); resolve(log.join('|')); };
  })`);

  // Every event of a handshake, in order, with what each sees.
  const events = ['onBeforeRequest', 'onBeforeSendHeaders', 'onSendHeaders', 'onHeadersReceived',
    'onResponseStarted', 'onBeforeRedirect', 'onCompleted', 'onErrorOccurred'];
  const seen = [];
  for (const name of events) {
    webRequest[name]((details, callback) => {
      seen.push({ name, details });
      if (name === 'onBeforeSendHeaders') callback({ requestHeaders: { ...details.requestHeaders, 'X-Added': 'by listener' } });
      else if (callback) callback({});
    });
  }
  assert.strictEqual(await open('/plain'), 'open|echo:hi|close 1000');
  await waitFor(() => seen.some((s) => s.name === 'onCompleted'), 'the handshake events');
  const ofSocket = seen.filter((s) => s.details.resourceType === 'webSocket');
  assert.deepStrictEqual(ofSocket.map((s) => s.name),
    ['onBeforeRequest', 'onBeforeSendHeaders', 'onSendHeaders', 'onHeadersReceived', 'onResponseStarted', 'onCompleted']);
  const ids = new Set(ofSocket.map((s) => s.details.id));
  assert.strictEqual(ids.size, 1);
  for (const { name, details } of ofSocket) {
    assert.strictEqual(details.url, `ws://127.0.0.1:${port}/plain`, name);
    assert.strictEqual(details.method, 'GET', name);
    assert.strictEqual(details.webContents, win.webContents, name);
    assert.strictEqual(details.frame, win.webContents.mainFrame, name);
  }
  const sent = ofSocket.find((s) => s.name === 'onSendHeaders').details.requestHeaders;
  assert.strictEqual(sent['X-Added'], 'by listener');
  const received = ofSocket.find((s) => s.name === 'onHeadersReceived').details;
  assert.strictEqual(received.statusCode, 101);
  assert.strictEqual(received.ip, '127.0.0.1');
  assert.ok(!('ip' in ofSocket.find((s) => s.name === 'onBeforeRequest').details), 'no address before the answer');
  assert.strictEqual(received.statusLine, 'HTTP/1.1 101 Switching Protocols');
  assert.deepStrictEqual(received.responseHeaders['X-Server'], ['loopback']);
  assert.strictEqual(ofSocket.find((s) => s.name === 'onCompleted').details.error, 'net::ERR_WS_UPGRADE');
  assert.deepStrictEqual(upgrades, [{ url: '/plain', added: 'by listener' }]);
  for (const name of events) webRequest[name](null);

  // Blocking answers: [path, answer of onBeforeRequest, of onHeadersReceived,
  // what the page sees, whether the server saw the handshake, the error].
  const cases = [
    ['/cancel-before', { cancel: true }, {}, 'error|close 1006', false, 'net::ERR_BLOCKED_BY_CLIENT'],
    ['/cancel-after', {}, { cancel: true }, 'error|close 1006', true, 'net::ERR_BLOCKED_BY_CLIENT'],
    // A redirect means nothing to a socket: it connects where it was opened to.
    ['/redirected', { redirectURL: `ws://127.0.0.1:${port}/elsewhere` }, {}, 'open|echo:hi|close 1000', true, null],
    ['/answered-late', 'late', 'late', 'open|echo:hi|close 1000', true, null]
  ];
  for (const [path, before, headers, page, reached, error] of cases) {
    upgrades.length = 0;
    const errors = [];
    const answer = (value, callback) => (value === 'late' ? setTimeout(() => callback({}), 30) : callback(value));
    webRequest.onBeforeRequest({ urls: ['ws://*/*'] }, (d, callback) => answer(before, callback));
    webRequest.onHeadersReceived({ urls: [], types: ['webSocket'] }, (d, callback) => answer(headers, callback));
    webRequest.onErrorOccurred((d) => errors.push(d.error));
    assert.strictEqual(await open(path), page, path);
    assert.deepStrictEqual(upgrades.map((u) => u.url), reached ? [path] : [], path);
    if (error) await waitFor(() => errors.length === 1, `the error of ${path}`);
    assert.deepStrictEqual(errors, error ? [error] : [], path);
  }
  for (const name of events) webRequest[name](null);
  win.destroy();
  server.close();
});
