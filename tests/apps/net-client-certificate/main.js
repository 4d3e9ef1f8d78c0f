'use strict';

// A server that asks for a client certificate: the user's certificates
// (imported here from PKCS #12 files made with openssl) are offered
// through `select-client-certificate`; the first goes without a listener
// that prevents the default, the listener's pick otherwise, none for null
// or a call with two arguments. The loopback server reports which
// certificate it was shown.
const assert = require('node:assert');
const fs = require('node:fs');
const https = require('node:https');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { app, BrowserWindow, session } = require('kestrune');
const { runWhenReady, withTimeout } = require('../support/gui');

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'client-cert-'));
const file = (name) => path.join(dir, name);
const openssl = (...args) => execFileSync('openssl', args, { stdio: 'ignore' });

function makeCertificates() {
  openssl('req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '1', '-subj', '/CN=Test CA',
    '-keyout', file('ca.key'), '-out', file('ca.pem'));
  const issue = (name, subject, extensions) => {
    openssl('req', '-newkey', 'rsa:2048', '-nodes', '-subj', subject,
      '-keyout', file(`${name}.key`), '-out', file(`${name}.csr`));
    fs.writeFileSync(file(`${name}.ext`), extensions);
    openssl('x509', '-req', '-in', file(`${name}.csr`), '-CA', file('ca.pem'), '-CAkey', file('ca.key'),
      '-CAcreateserial', '-days', '1', '-extfile', file(`${name}.ext`), '-out', file(`${name}.pem`));
  };
  issue('server', '/CN=127.0.0.1', 'subjectAltName=IP:127.0.0.1\n');
  for (const name of ['alice', 'bob']) {
    issue(name, `/CN=${name}`, 'extendedKeyUsage=clientAuth\n');
    openssl('pkcs12', '-export', '-inkey', file(`${name}.key`), '-in', file(`${name}.pem`),
      '-passout', 'pass:secret', '-out', file(`${name}.p12`));
  }
}

const importCertificate = (name) => new Promise((resolve) =>
  app.importCertificate({ certificate: file(`${name}.p12`), password: 'secret' }, resolve));

runWhenReady(async () => {
  makeCertificates();
  for (const name of ['alice', 'bob']) assert.strictEqual(await importCertificate(name), 0, name);

  const server = https.createServer({
    key: fs.readFileSync(file('server.key')), cert: fs.readFileSync(file('server.pem')),
    ca: fs.readFileSync(file('ca.pem')), requestCert: true, rejectUnauthorized: false
  }, (req, res) => {
    const peer = req.socket.getPeerCertificate();
    const who = peer && peer.subject ? `${peer.subject.CN} ${req.client.authorized}` : 'none';
    res.writeHead(200, { 'Content-Type': 'text/html' });
    res.end(`<!doctype html><p>client ${who}`);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const hostAndPort = `127.0.0.1:${server.address().port}`;
  const url = `https://${hostAndPort}/`;

  // Each case in a session of its own: a session asks once per server.
  const open = (partition) => {
    session.fromPartition(partition).setCertificateVerifyProc((request, callback) => callback(0));
    return new BrowserWindow({ show: false, webPreferences: { partition } });
  };
  const shown = async (win) => {
    await withTimeout(win.loadURL(url), 'the load');
    return (await win.webContents.mainFrame.executeJavaScript('document.body.textContent')).trim();
  };

  // Without prevention: the first identity.
  let offered = null;
  const watch = (event, webContents, where, list, callback) => {
    offered = { webContents, where, names: list.map((c) => c.subjectName), list };
  };
  app.on('select-client-certificate', watch);
  const first = open('cc-default');
  assert.strictEqual(await shown(first), `client ${(offered && offered.names[0])} true`);
  assert.deepStrictEqual([...offered.names].sort(), ['alice', 'bob']);
  assert.strictEqual(offered.webContents, first.webContents);
  assert.strictEqual(offered.where, hostAndPort);
  assert.match(offered.list[0].data, /^-----BEGIN CERTIFICATE-----/);
  assert.strictEqual(offered.list[0].issuerName, 'Test CA');
  // Asked once per server: the next load shows the same one unasked.
  offered = null;
  await withTimeout(first.loadURL(`${url}again`), 'the second load');
  assert.strictEqual(offered, null);
  app.removeListener('select-client-certificate', watch);
  first.destroy();

  // The page's listener picks the second; a second answer throws.
  const second = open('cc-second');
  second.webContents.on('select-client-certificate', (event, where, list, callback) => {
    event.preventDefault();
    setTimeout(() => {
      callback(list[1]);
      assert.throws(() => callback(list[0]), /One-time callback was called more than once/);
    }, 20);
    offered = list.map((c) => c.subjectName);
  });
  assert.strictEqual(await shown(second), `client ${offered[1]} true`);
  second.destroy();

  // null, and a call with two arguments, go on without one.
  for (const [partition, answer] of [['cc-null', (list, callback) => callback(null)],
    ['cc-two', (list, callback) => callback(list[0], 'and more')]]) {
    const win = open(partition);
    win.webContents.on('select-client-certificate', (event, where, list, callback) => {
      event.preventDefault();
      answer(list, callback);
    });
    assert.strictEqual(await shown(win), 'client none', partition);
    win.destroy();
  }

  // Not a certificate object: an error, and the question stays open.
  const wrong = open('cc-wrong');
  let thrown = null;
  wrong.webContents.on('select-client-certificate', (event, where, list, callback) => {
    event.preventDefault();
    try { callback(42); } catch (error) { thrown = error; }
  });
  wrong.loadURL(url).catch(() => {});
  const { waitFor } = require('../support/gui');
  await waitFor(() => thrown !== null, 'the refused answer');
  assert.strictEqual(thrown.message, 'Must pass valid certificate object.');
  wrong.destroy();

  server.close();
  fs.rmSync(dir, { recursive: true, force: true });
});
