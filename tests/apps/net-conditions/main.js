'use strict';

// The conditions a session puts on its connections: emulated offline,
// latency and download rate; TLS versions and cipher suites it refuses;
// sockets opened ahead (preconnect) and connections closed on demand.
// Each is checked against what loopback servers of this test see.
const assert = require('node:assert');
const fs = require('node:fs');
const http = require('node:http');
const https = require('node:https');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { BrowserWindow, session } = require('kestrune');
const { runWhenReady, waitFor, withTimeout } = require('../support/gui');

function selfSigned() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'net-conditions-'));
  const key = path.join(dir, 'key.pem');
  const cert = path.join(dir, 'cert.pem');
  execFileSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '1',
    '-subj', '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1',
    '-keyout', key, '-out', cert], { stdio: 'ignore' });
  const result = { key: fs.readFileSync(key), cert: fs.readFileSync(cert) };
  fs.rmSync(dir, { recursive: true, force: true });
  return result;
}

const listen = (server) => new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server.address().port)));
const bodyText = (win) => win.webContents.mainFrame.executeJavaScript('document.body.textContent');

runWhenReady(async () => {
  const big = 'x'.repeat(256 * 1024);
  const sockets = new Set();
  let opened = 0;
  let closed = 0;
  const server = http.createServer((req, res) => {
    res.writeHead(200, { 'Content-Type': 'text/html' });
    res.end(req.url === '/big' ? `<!doctype html><p>${big}` : `<!doctype html><p>page ${req.url}`);
  });
  server.on('connection', (socket) => {
    opened++;
    sockets.add(socket);
    socket.on('close', () => { closed++; sockets.delete(socket); });
  });
  const port = await listen(server);
  const base = `http://127.0.0.1:${port}`;

  const ses = session.fromPartition('conditions');
  const win = new BrowserWindow({ show: false, webPreferences: { partition: 'conditions' } });
  const load = (url) => withTimeout(win.loadURL(url), `the load of ${url}`);
  const timed = async (url) => {
    const start = Date.now();
    await load(url);
    return Date.now() - start;
  };

  // Argument checks.
  for (const bad of [undefined, 42, 'offline']) {
    assert.throws(() => ses.enableNetworkEmulation(bad), /conversion failure/);
    assert.throws(() => ses.preconnect(bad), /conversion failure/);
    assert.throws(() => ses.setSSLConfig(bad), /conversion failure/);
  }
  assert.throws(() => ses.preconnect({}), { name: 'TypeError', message: 'Must pass non-empty valid url to session.preconnect.' });
  assert.throws(() => ses.preconnect({ url: 'not a url' }), /Must pass non-empty valid url/);
  for (const numSockets of [0, 7, -1]) {
    assert.throws(() => ses.preconnect({ url: base, numSockets }),
      { name: 'TypeError', message: 'numSocketsToPreconnect is outside range [1,6]' });
  }
  for (const config of [{ minVersion: 'tls1.1' }, { maxVersion: 'TLS1.3' }, { minVersion: 3 },
    { disabledCipherSuites: 'x' }, { disabledCipherSuites: [0xC02F, 'a'] }, { disabledCipherSuites: [1.5] }]) {
    assert.throws(() => ses.setSSLConfig(config), /Error processing argument at index 0, conversion failure/,
      JSON.stringify(config));
  }

  // Offline: loads fail at once; truthiness decides.
  ses.enableNetworkEmulation({ offline: 1 });
  await assert.rejects(load(`${base}/offline`), /ERR_INTERNET_DISCONNECTED/);
  ses.disableNetworkEmulation();
  await load(`${base}/online`);
  assert.strictEqual((await bodyText(win)).trim(), 'page /online');
  // Another session stays online meanwhile.
  ses.enableNetworkEmulation({ offline: true });
  const other = new BrowserWindow({ show: false, webPreferences: { partition: 'conditions-other' } });
  await withTimeout(other.loadURL(`${base}/other`), 'the other session');
  other.destroy();
  ses.disableNetworkEmulation();

  // Latency comes before every response; 0 adds none.
  ses.enableNetworkEmulation({ latency: 400 });
  assert.ok(await timed(`${base}/slow`) >= 400, 'latency was added');
  ses.enableNetworkEmulation({ latency: 0 });
  assert.ok(await timed(`${base}/fast`) < 400, 'no latency');

  // A download rate of 256 KiB/s stretches 256 KiB over most of a second
  // (timed by the page's own fetch of it, which reads the whole body).
  const fetchBig = () => win.webContents.mainFrame.executeJavaScript(`(async () => {
    const start = Date.now();
    const text = await (await fetch('/big')).text();
    return [text.length, Date.now() - start];
  })()`);
  await load(`${base}/page`);
  ses.enableNetworkEmulation({ downloadThroughput: 256 * 1024 });
  const [length, throttled] = await withTimeout(fetchBig(), 'the throttled fetch');
  assert.strictEqual(length, big.length + '<!doctype html><p>'.length);
  assert.ok(throttled >= 600, `the body was throttled (${throttled} ms)`);
  ses.disableNetworkEmulation();
  const [, unthrottled] = await withTimeout(fetchBig(), 'the fetch');
  assert.ok(unthrottled < 600, `the body was not throttled (${unthrottled} ms)`);

  // closeAllConnections closes the connection the loads kept open.
  await waitFor(() => sockets.size > 0, 'an open connection');
  const closedBefore = closed;
  await ses.closeAllConnections();
  await waitFor(() => closed > closedBefore && sockets.size === 0, 'the connections to close');

  // Preconnect opens sockets without a request; the next load uses one.
  const openedBefore = opened;
  ses.preconnect({ url: `${base}/anything`, numSockets: 2 });
  await waitFor(() => opened - openedBefore === 2, 'two preconnected sockets');
  await load(`${base}/after-preconnect`);
  assert.strictEqual(opened - openedBefore, 2, 'the load used a preconnected socket');
  await ses.closeAllConnections();

  // TLS: a server that speaks only TLS 1.2 with one suite.
  const tls12 = https.createServer({ ...selfSigned(), maxVersion: 'TLSv1.2', ciphers: 'ECDHE-RSA-AES128-GCM-SHA256' },
    (req, res) => { res.writeHead(200, { 'Content-Type': 'text/html' }); res.end(`<!doctype html><p>tls ${req.url}`); });
  const tlsBase = `https://127.0.0.1:${await listen(tls12)}`;
  ses.setCertificateVerifyProc((request, callback) => callback(0));
  await load(`${tlsBase}/default`);
  assert.strictEqual((await bodyText(win)).trim(), 'tls /default');
  ses.setSSLConfig({ minVersion: 'tls1.3' });
  await assert.rejects(load(`${tlsBase}/tls13-only`), /ERR_SSL_VERSION_OR_CIPHER_MISMATCH/);
  // Keys not given keep their values; the suite the server insists on is
  // refused (given in descending order, which does not matter).
  ses.setSSLConfig({ minVersion: 'tls1.2', disabledCipherSuites: [0xC030, 0xC02F] });
  await assert.rejects(load(`${tlsBase}/suite`), /ERR_SSL_VERSION_OR_CIPHER_MISMATCH/);
  ses.setSSLConfig({ disabledCipherSuites: [] });
  await load(`${tlsBase}/again`);
  assert.strictEqual((await bodyText(win)).trim(), 'tls /again');

  win.destroy();
  tls12.close();
  server.close();
});
