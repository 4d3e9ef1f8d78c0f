'use strict';

// A session's proxy settings decide where its pages' requests go. A
// loopback proxy written here answers absolute-URI requests itself (for
// hosts that exist nowhere else) and tunnels CONNECT to a loopback TLS
// server, so a page that loads proves the proxy carried it. Bypass rules,
// proxy scripts (from a data: URL and from a server, reloaded on demand,
// mandatory ones that cannot be had) and resolveProxy's answers are
// checked against what the loads do.
const assert = require('node:assert');
const fs = require('node:fs');
const http = require('node:http');
const https = require('node:https');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { BrowserWindow, session } = require('kestrune');
const { runWhenReady, withTimeout } = require('../support/gui');

function certificateFor(name) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'net-proxy-'));
  const key = path.join(dir, 'key.pem');
  const cert = path.join(dir, 'cert.pem');
  execFileSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '1',
    '-subj', `/CN=${name}`, '-addext', `subjectAltName=DNS:${name}`,
    '-keyout', key, '-out', cert], { stdio: 'ignore' });
  const result = { key: fs.readFileSync(key), cert: fs.readFileSync(cert) };
  fs.rmSync(dir, { recursive: true, force: true });
  return result;
}

// The pid of this browser's network service process, or 0.
function networkServicePid() {
  const out = execFileSync('ps', ['-o', 'pid=,args=', '--ppid', String(process.pid)]).toString();
  for (const line of out.split('\n')) {
    if (line.includes('network.mojom.NetworkService')) return Number(line.trim().split(/\s+/)[0]);
  }
  return 0;
}

const listen = (server) => new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server.address().port)));
const bodyText = (win) => win.webContents.mainFrame.executeJavaScript('document.body.textContent');

runWhenReady(async () => {
  // The TLS server behind the tunnel.
  const tls = https.createServer(certificateFor('secure.test'), (req, res) => {
    res.writeHead(200, { 'Content-Type': 'text/html' });
    res.end(`<!doctype html><p>secure ${req.headers.host}${req.url}`);
  });
  const tlsPort = await listen(tls);

  // The proxy, and the script server beside it.
  const proxied = [];
  const tunnels = [];
  let pacBody = '';
  const proxy = http.createServer((req, res) => {
    if (req.url === '/proxy.pac') {
      res.writeHead(pacBody ? 200 : 404, { 'Content-Type': 'application/x-ns-proxy-autoconfig' });
      res.end(pacBody);
      return;
    }
    proxied.push(req.url);
    res.writeHead(200, { 'Content-Type': 'text/html' });
    res.end(`<!doctype html><p>via proxy ${req.url}`);
  });
  proxy.on('connect', (req, client, head) => {
    tunnels.push(req.url);
    const upstream = net.connect(tlsPort, '127.0.0.1', () => {
      client.write('HTTP/1.1 200 Connection Established\r\n\r\n');
      upstream.write(head);
      upstream.pipe(client);
      client.pipe(upstream);
    });
    upstream.on('error', () => client.destroy());
    client.on('error', () => upstream.destroy());
  });
  const proxyPort = await listen(proxy);
  const proxyAt = `127.0.0.1:${proxyPort}`;

  const ses = session.fromPartition('proxy-test');
  const win = new BrowserWindow({ show: false, webPreferences: { partition: 'proxy-test' } });
  const load = (url) => withTimeout(win.loadURL(url), `the load of ${url}`);

  // Invalid modes reject, case matters, and nothing changes.
  for (const mode of ['System', 'proxy', '']) {
    await assert.rejects(ses.setProxy({ mode }),
      { message: 'Invalid mode, must be one of direct, auto_detect, pac_script, fixed_servers or system' });
  }

  // The promise settles after the current turn, and then loads use it.
  let settled = false;
  const setting = ses.setProxy({ proxyRules: `http=${proxyAt}` }).then(() => { settled = true; });
  await Promise.resolve();
  assert.strictEqual(settled, false);
  await setting;
  await load('http://app.test/page?x=1');
  assert.strictEqual((await bodyText(win)).trim(), 'via proxy http://app.test/page?x=1');
  assert.deepStrictEqual(proxied, ['http://app.test/page?x=1']);
  // Only http goes through it; https has no rule and goes direct (and
  // finds no such host).
  await assert.rejects(load('https://secure.test/'), /ERR_NAME_NOT_RESOLVED/);

  // One proxy for every scheme: https tunnels through CONNECT.
  await ses.setProxy({ mode: 'fixed_servers', proxyRules: proxyAt, proxyBypassRules: '*.bypass.test, <local>' });
  ses.setCertificateVerifyProc((request, callback) => callback(request.hostname === 'secure.test' ? 0 : -202));
  await load('https://secure.test/tunnelled');
  assert.strictEqual((await bodyText(win)).trim(), 'secure secure.test/tunnelled');
  // (The handshake that met the unknown certificate is tried again once
  // the verifier accepted it: a second tunnel to the same place.)
  assert.ok(tunnels.length >= 1 && tunnels.every((t) => t === 'secure.test:443'), tunnels.join());
  // Bypassed hosts are asked directly (and do not exist).
  proxied.length = 0;
  await assert.rejects(load('http://www.bypass.test/'), /ERR_NAME_NOT_RESOLVED/);
  await assert.rejects(load('http://intranet/'), /ERR_NAME_NOT_RESOLVED/);
  assert.deepStrictEqual(proxied, []);

  // resolveProxy answers what a request would use, in call order.
  const table = [
    [{ proxyRules: proxyAt }, 'http://a.test/', `PROXY ${proxyAt}`],
    [{ proxyRules: 'http=h:1;https=s:2' }, 'https://a.test/', 'PROXY s:2'],
    [{ proxyRules: 'http=h:1;https=s:2' }, 'ftp://a.test/', 'DIRECT'],
    [{ proxyRules: 'socks5://s:1080,h:3,direct://' }, 'http://a.test/', 'SOCKS5 s:1080;PROXY h:3;DIRECT'],
    [{ proxyRules: 'http=h:1;socks=k' }, 'https://a.test/', 'SOCKS k:1080'],
    [{ proxyRules: 'h:1', proxyBypassRules: '10.0.0.0/8' }, 'http://10.2.3.4/', 'DIRECT'],
    [{ proxyRules: 'h:1', proxyBypassRules: '<local>' }, 'http://printer/', 'DIRECT'],
    [{ proxyRules: 'h:1' }, 'http://127.0.0.1:8/', 'DIRECT'],
    [{ proxyRules: 'h:1', proxyBypassRules: '<-loopback>' }, 'http://localhost/', 'PROXY h:1'],
    [{ proxyRules: 'not a proxy:x' }, 'http://a.test/', 'DIRECT'],
    [{}, 'http://a.test/', 'DIRECT'],
    [{ mode: 'direct', proxyRules: 'h:1' }, 'http://a.test/', 'DIRECT'],
  ];
  for (const [config, url, expected] of table) {
    await ses.setProxy(config);
    assert.strictEqual(await ses.resolveProxy(url), expected, `${JSON.stringify(config)} for ${url}`);
  }
  await ses.setProxy({ proxyRules: 'http=h:1;https=s:2' });
  const order = [];
  const answers = await Promise.all(['http://a.test/', 'https://a.test/', 'ftp://a.test/'].map(
    (url, i) => ses.resolveProxy(url).then((answer) => { order.push(i); return answer; })));
  assert.deepStrictEqual(answers, ['PROXY h:1', 'PROXY s:2', 'DIRECT']);
  assert.deepStrictEqual(order, [0, 1, 2]);
  // Another session is not touched by any of this.
  assert.strictEqual(await session.fromPartition('proxy-other').resolveProxy('http://a.test/'), 'DIRECT');

  // A script from a data: URL: only pacScript given means pac_script.
  const script = `function FindProxyForURL(url, host) {
    if (shExpMatch(host, '*.via-script.test')) return 'PROXY ${proxyAt}; DIRECT';
    if (dnsDomainIs(host, '.socks.test')) return 'SOCKS5 s.test:1080';
    return 'DIRECT';
  }`;
  await ses.setProxy({ pacScript: `data:application/x-ns-proxy-autoconfig;base64,${Buffer.from(script).toString('base64')}` });
  assert.strictEqual(await ses.resolveProxy('http://www.via-script.test/x'), `PROXY ${proxyAt};DIRECT`);
  assert.strictEqual(await ses.resolveProxy('http://a.socks.test/'), 'SOCKS5 s.test:1080');
  assert.strictEqual(await ses.resolveProxy('http://elsewhere.test/'), 'DIRECT');
  proxied.length = 0;
  await load('http://www.via-script.test/scripted');
  assert.strictEqual((await bodyText(win)).trim(), 'via proxy http://www.via-script.test/scripted');

  // A script from a server, fetched again on forceReloadProxyConfig.
  pacBody = "function FindProxyForURL() { return 'PROXY first.test:1'; }";
  await ses.setProxy({ mode: 'pac_script', pacScript: `http://${proxyAt}/proxy.pac` });
  assert.strictEqual(await ses.resolveProxy('http://a.test/'), 'PROXY first.test:1');
  pacBody = "function FindProxyForURL() { return 'PROXY second.test:2; SOCKS third.test:3'; }";
  assert.strictEqual(await ses.resolveProxy('http://a.test/'), 'PROXY first.test:1');
  await ses.forceReloadProxyConfig();
  assert.strictEqual(await ses.resolveProxy('http://a.test/'), 'PROXY second.test:2;SOCKS third.test:3');

  // A hostile script is cut off and the lookup fails; the browser lives on.
  await ses.setProxy({ pacScript: 'data:,function FindProxyForURL() { for (;;) {} }' });
  assert.strictEqual(await ses.resolveProxy('http://a.test/'), '');
  // A script that is not there fails the loads, the setting being
  // mandatory.
  pacBody = '';
  await ses.setProxy({ pacScript: `http://${proxyAt}/proxy.pac` });
  assert.strictEqual(await ses.resolveProxy('http://a.test/'), '');
  await assert.rejects(load('http://app.test/'), /ERR_MANDATORY_PROXY_CONFIGURATION_FAILED/);

  // A network service started again (after it died) keeps the session's
  // proxies.
  await ses.setProxy({ proxyRules: `http=${proxyAt}` });
  const killed = networkServicePid();
  assert.ok(killed > 0);
  process.kill(killed, 'SIGKILL');
  let answer = '';
  for (let i = 0; i < 100; i++) {
    answer = await ses.resolveProxy('http://app.test/');
    const now = networkServicePid();
    if (now !== 0 && now !== killed && answer === `PROXY ${proxyAt}`) break;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  assert.strictEqual(answer, `PROXY ${proxyAt}`);
  proxied.length = 0;
  await load('http://app.test/after-restart');
  assert.deepStrictEqual(proxied, ['http://app.test/after-restart']);

  // Direct again: the proxy is no longer asked.
  await ses.setProxy({ mode: 'direct' });
  proxied.length = 0;
  await assert.rejects(load('http://app.test/'), /ERR_NAME_NOT_RESOLVED/);
  assert.deepStrictEqual(proxied, []);
  assert.strictEqual(await ses.resolveProxy('http://app.test/'), 'DIRECT');

  win.destroy();
  tls.close();
  proxy.close();
});
