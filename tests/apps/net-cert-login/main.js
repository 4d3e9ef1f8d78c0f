'use strict';

// A certificate the system does not trust is never accepted without the
// application's answer: the load waits for the `certificate-error`
// callback, goes on with true and fails with the net error with false.
// A server's Basic challenge reaches `login`; the credentials given there
// are sent, and without an answer the 401 page is what loads.
const assert = require('node:assert');
const fs = require('node:fs');
const http = require('node:http');
const https = require('node:https');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { app, BrowserWindow } = require('kestrune');
const { runWhenReady, withTimeout } = require('../support/gui');

function selfSignedCertificate() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'net-cert-'));
  const key = path.join(dir, 'key.pem');
  const cert = path.join(dir, 'cert.pem');
  execFileSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '1',
    '-subj', '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1',
    '-keyout', key, '-out', cert], { stdio: 'ignore' });
  const result = { key: fs.readFileSync(key), cert: fs.readFileSync(cert) };
  fs.rmSync(dir, { recursive: true, force: true });
  return result;
}

const bodyText = (win) => win.webContents.mainFrame.executeJavaScript('document.body.textContent');

runWhenReady(async () => {
  const tls = https.createServer(selfSignedCertificate(), (req, res) => {
    res.writeHead(200, { 'Content-Type': 'text/html' });
    res.end(`<!doctype html><p>secure ${req.url}`);
  });
  await new Promise((resolve) => tls.listen(0, '127.0.0.1', resolve));
  const secure = `https://127.0.0.1:${tls.address().port}`;

  const win = new BrowserWindow({ show: false });
  const contents = win.webContents;

  // Refused: the load fails with the certificate's error.
  let asked = [];
  const refuse = (event, url, error, certificate, callback, isMainFrame) => {
    asked.push({ url, error, isMainFrame, subject: certificate && certificate.subjectName });
    event.preventDefault();
    setTimeout(() => callback(false), 50);
  };
  contents.on('certificate-error', refuse);
  await assert.rejects(withTimeout(win.loadURL(`${secure}/refused`), 'the refused load'),
    /ERR_CERT_AUTHORITY_INVALID/);
  assert.deepStrictEqual(asked, [{ url: `${secure}/refused`, error: 'net::ERR_CERT_AUTHORITY_INVALID',
    isMainFrame: true, subject: '127.0.0.1' }]);
  contents.removeListener('certificate-error', refuse);

  // Without a listener that prevents the default, it is denied.
  await assert.rejects(withTimeout(win.loadURL(`${secure}/default`), 'the default'),
    /ERR_CERT_AUTHORITY_INVALID/);

  // Accepted later, on app: the page loads, and a second answer throws.
  let appSaw = null;
  const accept = (event, webContents, url, error, certificate, callback) => {
    appSaw = webContents;
    event.preventDefault();
    setTimeout(() => {
      callback(true);
      assert.throws(() => callback(true), /One-time callback was called more than once/);
    }, 50);
  };
  app.on('certificate-error', accept);
  await withTimeout(win.loadURL(`${secure}/accepted`), 'the accepted load');
  assert.strictEqual((await bodyText(win)).trim(), 'secure /accepted');
  assert.strictEqual(appSaw, contents);
  app.removeListener('certificate-error', accept);

  // A session's verify procedure decides instead: 0 accepts the
  // certificate the system refused, without a certificate-error; another
  // code fails the load with it.
  const verified = new BrowserWindow({ show: false, webPreferences: { partition: 'verify-proc' } });
  const verifiedSession = verified.webContents.session;
  assert.throws(() => verifiedSession.setCertificateVerifyProc(42), /Must pass null or function/);
  const requests = [];
  let verdict = 0;
  verifiedSession.setCertificateVerifyProc((request, callback) => {
    requests.push([request.hostname, request.errorCode, request.verificationResult,
      request.certificate.subjectName]);
    callback(verdict);
  });
  let certificateErrors = 0;
  verified.webContents.on('certificate-error', () => { certificateErrors++; });
  await withTimeout(verified.loadURL(`${secure}/verified`), 'the verified load');
  assert.strictEqual((await bodyText(verified)).trim(), 'secure /verified');
  assert.deepStrictEqual(requests[0], ['127.0.0.1', -202, 'net::ERR_CERT_AUTHORITY_INVALID', '127.0.0.1']);
  assert.strictEqual(certificateErrors, 0);
  verdict = -207;
  verifiedSession.setCertificateVerifyProc((request, callback) => callback(verdict));
  await assert.rejects(withTimeout(verified.loadURL(`${secure}/refused-by-proc`), 'the refused load'),
    /ERR_CERT_INVALID/);
  verified.destroy();

  // Basic authentication through `login`.
  const seen = [];
  const plain = http.createServer((req, res) => {
    seen.push(req.headers.authorization || 'none');
    if (req.headers.authorization !== `Basic ${Buffer.from('user:secret').toString('base64')}`) {
      res.writeHead(401, { 'WWW-Authenticate': 'Basic realm="Kestrune test"', 'Content-Type': 'text/html' });
      res.end('<!doctype html><p>denied');
      return;
    }
    res.writeHead(200, { 'Content-Type': 'text/html' });
    res.end('<!doctype html><p>welcome');
  });
  await new Promise((resolve) => plain.listen(0, '127.0.0.1', resolve));
  const base = `http://127.0.0.1:${plain.address().port}`;

  let login = null;
  const answer = (event, details, authInfo, callback) => {
    login = { details, authInfo };
    callback('user', 'secret');
  };
  contents.on('login', answer);
  await withTimeout(win.loadURL(`${base}/private`), 'the authenticated load');
  assert.strictEqual((await bodyText(win)).trim(), 'welcome');
  assert.strictEqual(login.details.url, `${base}/private`);
  assert.strictEqual(login.details.isMainFrame, true);
  assert.strictEqual(login.details.firstAuthAttempt, true);
  assert.deepStrictEqual(login.details.responseHeaders['www-authenticate'], ['Basic realm="Kestrune test"']);
  assert.strictEqual(login.authInfo.scheme, 'basic');
  assert.strictEqual(login.authInfo.realm, 'Kestrune test');
  assert.strictEqual(login.authInfo.isProxy, false);
  assert.strictEqual(login.authInfo.port, plain.address().port);
  contents.removeListener('login', answer);

  // No answer: the challenge is cancelled and the 401 page shows.
  const other = new BrowserWindow({ show: false, webPreferences: { partition: 'other-auth' } });
  let called = false;
  other.webContents.on('login', () => { called = true; });
  await withTimeout(other.loadURL(`${base}/private`), 'the unanswered load');
  assert.ok(called, 'login was emitted');
  assert.strictEqual((await bodyText(other)).trim(), 'denied');
  other.destroy();
  win.destroy();
  tls.close();
  plain.close();
});
