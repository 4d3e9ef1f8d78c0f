'use strict';

// The page's WebSocket against a small RFC 6455 server on loopback: the
// handshake with subprotocols, text and binary both ways, closes from
// either end with codes and reasons, connections that fail or break, the
// errors thrown for bad arguments, and mixed content from an https page.
const assert = require('node:assert');
const crypto = require('node:crypto');
const fs = require('node:fs');
const http = require('node:http');
const https = require('node:https');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { app, BrowserWindow } = require('kestrune');
const { runWhenReady, withTimeout, waitFor } = require('../support/gui');

// --- the server ---------------------------------------------------------------

function frame(opcode, payload) {
  const length = payload.length;
  const head = length < 126 ? Buffer.from([0x80 | opcode, length])
    : length < 65536 ? Buffer.from([0x80 | opcode, 126, length >> 8, length & 0xff])
      : Buffer.concat([Buffer.from([0x80 | opcode, 127]), (() => {
        const b = Buffer.alloc(8); b.writeBigUInt64BE(BigInt(length)); return b;
      })()]);
  return Buffer.concat([head, payload]);
}

function closePayload(code, reason) {
  if (code === undefined) return Buffer.alloc(0);
  const b = Buffer.alloc(2);
  b.writeUInt16BE(code);
  return Buffer.concat([b, Buffer.from(reason || '')]);
}

// Every connection's record: what it received, how it ended.
const connections = [];

function accept(req, socket, head) {
  const url = req.url;
  if (url === '/reject') {
    socket.end('HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n');
    return;
  }
  const key = req.headers['sec-websocket-key'];
  const offered = (req.headers['sec-websocket-protocol'] || '').split(',').map((p) => p.trim()).filter(Boolean);
  const record = { url, offered, origin: req.headers.origin, cookie: req.headers.cookie || '',
    messages: [], close: null, ended: false };
  connections.push(record);
  const accepted = crypto.createHash('sha1').update(key + '258EAFA5-E914-47DA-95CA-C5AB0DC85B11').digest('base64');
  const lines = ['HTTP/1.1 101 Switching Protocols', 'Upgrade: websocket', 'Connection: Upgrade',
    `Sec-WebSocket-Accept: ${accepted}`];
  if (offered.includes('chat')) lines.push('Sec-WebSocket-Protocol: chat');
  socket.write(lines.join('\r\n') + '\r\n\r\n');
  socket.on('close', () => { record.ended = true; });
  socket.on('error', () => {});
  if (url === '/drop') {
    // Open, then gone without a close frame.
    setTimeout(() => socket.destroy(), 50);
    return;
  }
  let buffer = head && head.length ? Buffer.from(head) : Buffer.alloc(0);
  let pieces = [];
  let pieceType = 0;
  socket.on('data', (data) => {
    buffer = Buffer.concat([buffer, data]);
    for (;;) {
      if (buffer.length < 2) return;
      const fin = (buffer[0] & 0x80) !== 0;
      const opcode = buffer[0] & 0x0f;
      const masked = (buffer[1] & 0x80) !== 0;
      let length = buffer[1] & 0x7f;
      let offset = 2;
      if (length === 126) { if (buffer.length < 4) return; length = buffer.readUInt16BE(2); offset = 4; }
      else if (length === 127) { if (buffer.length < 10) return; length = Number(buffer.readBigUInt64BE(2)); offset = 10; }
      const maskAt = offset;
      if (masked) offset += 4;
      if (buffer.length < offset + length) return;
      const payload = Buffer.from(buffer.subarray(offset, offset + length));
      if (masked) for (let i = 0; i < payload.length; i++) payload[i] ^= buffer[maskAt + (i % 4)];
      buffer = buffer.subarray(offset + length);
      record.masked = masked;
      if (opcode === 8) {
        record.close = payload.length >= 2
          ? { code: payload.readUInt16BE(0), reason: payload.subarray(2).toString() } : { code: null };
        // The answer repeats the page's code.
        socket.end(frame(8, payload.subarray(0, 2)));
        return;
      }
      if (opcode === 9) { socket.write(frame(10, payload)); continue; }
      if (opcode !== 0) { pieceType = opcode; pieces = []; }
      pieces.push(payload);
      if (!fin) continue;
      const message = Buffer.concat(pieces);
      record.messages.push({ binary: pieceType === 2, data: pieceType === 2 ? [...message] : message.toString() });
      const text = pieceType === 1 ? message.toString() : '';
      if (text.startsWith('close-me ')) {
        const [, code, ...reason] = text.split(' ');
        socket.write(frame(8, closePayload(Number(code), reason.join(' '))));
      } else {
        socket.write(frame(pieceType, message));
      }
    }
  });
}

function listen(server) {
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server.address().port)));
}

function selfSignedCertificate() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'page-websocket-'));
  const key = path.join(dir, 'key.pem');
  const cert = path.join(dir, 'cert.pem');
  execFileSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '1',
    '-subj', '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1',
    '-keyout', key, '-out', cert], { stdio: 'ignore' });
  const result = { key: fs.readFileSync(key), cert: fs.readFileSync(cert) };
  fs.rmSync(dir, { recursive: true, force: true });
  return result;
}

const page = (req, res) => {
  res.setHeader('Content-Type', 'text/html');
  if (req.url === '/set-cookie') res.setHeader('Set-Cookie', 'sock=jar; Path=/');
  res.end('<!doctype html><title>sockets</title><p>sockets');
};

// The pid of this browser's network service process, or 0.
function networkServicePid() {
  const out = execFileSync('ps', ['-o', 'pid=,args=', '--ppid', String(process.pid)]).toString();
  for (const line of out.split('\n')) {
    if (line.includes('network.mojom.NetworkService')) return Number(line.trim().split(/\s+/)[0]);
  }
  return 0;
}

// A port nothing listens on.
async function closedPort() {
  const server = net.createServer();
  const port = await listen(server);
  await new Promise((resolve) => server.close(resolve));
  return port;
}

// --- in the page ------------------------------------------------------------------

// Page-side helper: a socket whose events are logged; `done` settles with
// the log at its close event.
const kPageHelpers = `
  window.open_ = (url, protocols) => {
    const ws = protocols === undefined ? new WebSocket(url) : new WebSocket(url, protocols);
    const log = [];
    ws.log = log;
    ws.messages = [];
    ws.onopen = () => log.push('open:' + ws.readyState + ':' + ws.protocol);
    ws.onerror = (e) => log.push('error:' + ws.readyState + ':' + e.constructor.name);
    ws.onmessage = (e) => ws.messages.push(e);
    ws.done = new Promise((resolve) => {
      ws.onclose = (e) => {
        log.push('close:' + ws.readyState + ':' + e.constructor.name + ':' + e.wasClean + ':' + e.code + ':' + e.reason);
        resolve(log);
      };
    });
    ws.opened = new Promise((resolve) => ws.addEventListener('open', resolve));
    ws.next = (count) => new Promise((resolve) => {
      const check = () => ws.messages.length >= count ? resolve(ws.messages) : setTimeout(check, 10);
      check();
    });
    return ws;
  };
  window.thrown = (f) => { try { f(); return 'no error'; } catch (e) { return e.name + ': ' + e.message; } };
`;

runWhenReady(async () => {
  const server = http.createServer(page);
  server.on('upgrade', accept);
  const port = await listen(server);
  const base = `http://127.0.0.1:${port}`;
  const ws = `ws://127.0.0.1:${port}`;

  const win = new BrowserWindow({ show: false, webPreferences: { partition: 'page-websocket' } });
  await withTimeout(win.loadURL(`${base}/set-cookie`), 'the page');
  const run = (code) => withTimeout(win.webContents.mainFrame.executeJavaScript(
    `(async () => { ${kPageHelpers} ${code} })()`), code);

  // Text and binary both ways, with the subprotocol the server chose.
  const exchange = await run(`
    const ws = open_('${ws}/echo', ['x-none', 'chat']);
    const states = [ws.readyState];
    await ws.opened;
    const buffered = [];
    ws.send('héllo \\ud800');
    buffered.push(ws.bufferedAmount);
    ws.binaryType = 'arraybuffer';
    ws.send(new Uint8Array([1, 2, 3, 255]));
    ws.send(new Uint16Array([0x0201, 0x0403]).subarray(1));
    ws.send(new Uint8Array([9, 8]).buffer);
    const [text, bytes, view, buffer] = await ws.next(4);
    buffered.push(ws.bufferedAmount);
    ws.binaryType = 'bogus';
    const kept = ws.binaryType;
    ws.binaryType = 'blob';
    ws.send(new Blob(['blob', new Uint8Array([0])]));
    const blob = (await ws.next(5))[4];
    // Larger than a frame's 16-bit length, and than libsoup takes in by default.
    ws.binaryType = 'arraybuffer';
    const large = new Uint8Array(300000).map((_, i) => i % 251);
    ws.send(large);
    const big = new Uint8Array((await ws.next(6))[5].data);
    const bigSame = big.length === large.length && big.every((v, i) => v === large[i]);
    ws.close(1000);
    await ws.done;
    return { bigSame, states, protocol: ws.protocol, extensions: ws.extensions, buffered,
      text: text.data, origin: text.origin, type: text.type, isMessageEvent: text instanceof MessageEvent,
      bytes: [bytes.data instanceof ArrayBuffer, [...new Uint8Array(bytes.data)]],
      view: [...new Uint8Array(view.data)], buffer: [...new Uint8Array(buffer.data)], kept,
      blob: [blob.data instanceof Blob, blob.data.size, [...new Uint8Array(await blob.data.arrayBuffer())]],
      log: ws.log, url: ws.url };
  `);
  assert.deepStrictEqual(exchange, {
    bigSame: true, states: [0], protocol: 'chat', extensions: '', buffered: [10, 0],
    text: 'héllo \ufffd', origin: ws, type: 'message', isMessageEvent: true,
    bytes: [true, [1, 2, 3, 255]], view: [3, 4], buffer: [9, 8], kept: 'arraybuffer',
    blob: [true, 5, [98, 108, 111, 98, 0]], log: ['open:1:chat', 'close:3:CloseEvent:true:1000:'], url: `${ws}/echo`,
  });
  const first = connections[0];
  assert.deepStrictEqual(first.offered, ['x-none', 'chat']);
  assert.strictEqual(first.origin, base);
  assert.strictEqual(first.cookie, 'sock=jar');
  assert.strictEqual(first.masked, true);
  assert.deepStrictEqual(first.messages.slice(0, 5).map((m) => m.data), [
    'héllo \ufffd', [1, 2, 3, 255], [3, 4], [9, 8], [98, 108, 111, 98, 0]]);
  assert.strictEqual(first.messages[5].data.length, 300000);

  // Closes: by the page with and without a code, by the server, by a
  // broken connection, and connections that never open. [script, log]
  const closedAt = await closedPort();
  const closes = [
    [`const ws = open_('${ws}/echo'); await ws.opened; ws.close(4001, 'bye'); ws.log.push('state:' + ws.readyState);
      ws.send('late'); ws.log.push('buffered:' + ws.bufferedAmount); ws.close(1000); return ws.done;`,
      ['open:1:', 'state:2', 'buffered:4', 'close:3:CloseEvent:true:4001:']],
    [`const ws = open_('${ws}/echo'); await ws.opened; ws.close(); return ws.done;`,
      ['open:1:', 'close:3:CloseEvent:true:1005:']],
    [`const ws = open_('${ws}/echo'); await ws.opened; ws.send('close-me 4002 server says'); return ws.done;`,
      ['open:1:', 'close:3:CloseEvent:true:4002:server says']],
    [`const ws = open_('${ws}/drop'); return ws.done;`,
      ['open:1:', 'close:3:CloseEvent:false:1006:']],
    [`const ws = open_('ws://127.0.0.1:${closedAt}/'); return ws.done;`,
      ['error:3:Event', 'close:3:CloseEvent:false:1006:']],
    [`const ws = open_('${ws}/reject'); return ws.done;`,
      ['error:3:Event', 'close:3:CloseEvent:false:1006:']],
    [`const ws = open_('${ws}/echo'); ws.close(); ws.log.push('state:' + ws.readyState); return ws.done;`,
      ['state:2', 'error:3:Event', 'close:3:CloseEvent:false:1006:']],
  ];
  for (const [script, log] of closes) {
    const got = await run(script);
    assert.deepStrictEqual(got, log, `${script}: ${JSON.stringify(got)}`);
  }
  await waitFor(() => connections.filter((c) => c.url === '/echo').every((c) => c.ended), 'the ends of the connections');
  const echoes = connections.filter((c) => c.url === '/echo');
  assert.deepStrictEqual(echoes[1].close, { code: 4001, reason: 'bye' });
  assert.deepStrictEqual(echoes[1].messages, []);
  assert.deepStrictEqual(echoes[2].close, { code: null });

  // Arguments the web refuses. [script, error]
  const errors = [
    ["new WebSocket('ftp://127.0.0.1/')",
      "SyntaxError: Failed to construct 'WebSocket': The URL's scheme must be either 'http', 'https', 'ws', or 'wss'. 'ftp' is not allowed."],
    ["new WebSocket('ws://127.0.0.1/#part')",
      "SyntaxError: Failed to construct 'WebSocket': The URL contains a fragment identifier ('part'). Fragment identifiers are not allowed in WebSocket URLs."],
    ["new WebSocket('http://[')", "SyntaxError: Failed to construct 'WebSocket': The URL 'http://[' is invalid."],
    ["new WebSocket('ws://127.0.0.1/', ['a', 'a'])", "SyntaxError: Failed to construct 'WebSocket': The subprotocol 'a' is duplicated."],
    ["new WebSocket('ws://127.0.0.1/', 'two words')", "SyntaxError: Failed to construct 'WebSocket': The subprotocol 'two words' is invalid."],
    ["new WebSocket('ws://127.0.0.1/', [''])", "SyntaxError: Failed to construct 'WebSocket': The subprotocol '' is invalid."],
    ["new WebSocket()", "TypeError: Failed to construct 'WebSocket': 1 argument required, but only 0 present."],
    ["WebSocket('ws://127.0.0.1/')", null],
    [`new WebSocket('${ws}/echo').close(999)`,
      "InvalidAccessError: Failed to execute 'close' on 'WebSocket': The close code must be either 1000, or between 3000 and 4999. 999 is neither."],
    [`new WebSocket('${ws}/echo').close(70000)`,
      "InvalidAccessError: Failed to execute 'close' on 'WebSocket': The close code must be either 1000, or between 3000 and 4999. 65535 is neither."],
    [`new WebSocket('${ws}/echo').close(1000, 'x'.repeat(124))`,
      "SyntaxError: Failed to execute 'close' on 'WebSocket': The close reason must not be greater than 123 UTF-8 bytes."],
    // Clamped, ties to even.
    [`new WebSocket('${ws}/echo').close(2999.5)`, 'no error'],
    [`new WebSocket('${ws}/echo').close(4999.5)`,
      "InvalidAccessError: Failed to execute 'close' on 'WebSocket': The close code must be either 1000, or between 3000 and 4999. 5000 is neither."],
    [`new WebSocket('${ws}/echo').send('early')`,
      "InvalidStateError: Failed to execute 'send' on 'WebSocket': Still in CONNECTING state."],
    [`new WebSocket('${ws}/echo').send()`, "TypeError: Failed to execute 'send' on 'WebSocket': 1 argument required, but only 0 present."],
  ];
  for (const [script, error] of errors) {
    const got = await run(`return thrown(() => ${script});`);
    if (error === null) assert.match(got, /^TypeError: /, script);
    else assert.strictEqual(got, error, `${script}: ${got}`);
  }
  // URLs as the web maps them.
  assert.deepStrictEqual(await run(`return [new WebSocket('${base}/echo').url, new WebSocket('/echo?q').url,
      new WebSocket('https://127.0.0.1:1/').url, WebSocket.CLOSING, new WebSocket('/echo').CLOSED,
      new CloseEvent('close', { code: 4100, reason: 'r', wasClean: true }).code]`),
  [`${ws}/echo`, `${ws}/echo?q`, 'wss://127.0.0.1:1/', 2, 3, 4100]);

  // The page going drops its connections.
  const before = connections.length;
  await run(`window.kept = open_('${ws}/echo'); await window.kept.opened;`);
  const kept = connections[before];
  await withTimeout(win.loadURL(`${base}/other`), 'another page');
  await waitFor(() => kept.ended, 'the connection of the page that went');

  // A document that is not of the web (a file) opens them too, with the
  // opaque origin it has.
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'page-websocket-file-'));
  fs.writeFileSync(path.join(dir, 'page.html'), '<!doctype html><p>local');
  await withTimeout(win.loadFile(path.join(dir, 'page.html')), 'the file page');
  const fromFile = connections.length;
  assert.deepStrictEqual(await run(`const ws = open_('${ws}/echo'); await ws.opened; ws.send('from a file');
      const [m] = await ws.next(1); ws.close(); await ws.done; return [m.data, ws.log[0]];`),
  ['from a file', 'open:1:']);
  assert.strictEqual(connections[fromFile].origin, 'null');
  // After the service ended, the same document's next socket starts another.
  const service = networkServicePid();
  assert.notStrictEqual(service, 0);
  const gone = withTimeout(new Promise((resolve) => app.on('child-process-gone', (event, details) => {
    if (details.serviceName === 'network.mojom.NetworkService') resolve();
  })), 'the end of the network service');
  process.kill(service, 'SIGKILL');
  await gone;
  // Its pipes' end reaches the browser's loop about as soon.
  await new Promise((resolve) => setTimeout(resolve, 100));
  assert.deepStrictEqual(await run(`const ws = open_('${ws}/echo'); await Promise.race([ws.opened, ws.done]);
      ws.close(); return ws.done;`),
    ['open:1:', 'close:3:CloseEvent:true:1005:']);
  fs.rmSync(dir, { recursive: true, force: true });

  // Mixed content: an https page may not open ws:, but opens wss:.
  const tls = https.createServer(selfSignedCertificate(), page);
  tls.on('upgrade', accept);
  const tlsPort = await listen(tls);
  win.webContents.session.setCertificateVerifyProc((request, callback) => callback(0));
  await withTimeout(win.loadURL(`https://127.0.0.1:${tlsPort}/secure`), 'the https page');
  assert.strictEqual(await run(`return thrown(() => new WebSocket('${ws}/echo'))`),
    "SecurityError: Failed to construct 'WebSocket': An insecure WebSocket connection may not be initiated from a page loaded over HTTPS.");
  assert.deepStrictEqual(await run(`const ws = open_('wss://127.0.0.1:${tlsPort}/echo'); await ws.opened;
      ws.send('over tls'); const [m] = await ws.next(1); ws.close(1000, 'done'); return [m.data, ...(await ws.done)];`),
  ['over tls', 'open:1:', 'close:3:CloseEvent:true:1000:']);

  win.destroy();
  server.close();
  tls.close();
});
