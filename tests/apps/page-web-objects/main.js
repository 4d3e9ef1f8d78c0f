'use strict';

// The window objects of real pages: ids from a real library standing on
// crypto, what performance, screen and navigation timing say, and resize
// and intersection observers (and a responsive chart library built on
// them) following a window that is resized and a page that is scrolled.
const assert = require('node:assert');
const crypto = require('node:crypto');
const http = require('node:http');
const path = require('node:path');
const { BrowserWindow, screen, session } = require('kestrune');
const { waitFor, withTimeout, runWhenReady } = require('../support/gui');

// The name-based (SHA-1) id of RFC 4122, made here with Node's hashing.
function nameBasedId(namespace, name) {
  const bytes = crypto.createHash('sha1')
    .update(Buffer.from(namespace.replace(/-/g, ''), 'hex')).update(name).digest().subarray(0, 16);
  bytes[6] = (bytes[6] & 0x0f) | 0x50;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  const hex = bytes.toString('hex');
  return [hex.slice(0, 8), hex.slice(8, 12), hex.slice(12, 16), hex.slice(16, 20), hex.slice(20)].join('-');
}

// Waits until `expression` holds in the page of `win`.
async function pageHolds(win, expression, what) {
  for (let i = 0; i < 300; i++) {
    if (await win.webContents.mainFrame.executeJavaScript(expression)) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`timed out waiting for ${what}`);
}

async function ids() {
  const win = new BrowserWindow({ show: false });
  await withTimeout(win.loadFile(path.join(__dirname, 'pages', 'uuid.html')), 'uuid.html loaded');
  await waitFor(() => win.getTitle() === 'done', 'the ids made');
  const result = await win.webContents.mainFrame.executeJavaScript('window.result');
  assert.deepStrictEqual(result, {
    fours: true,
    distinct: 20,
    one: true,
    five: nameBasedId('6ba7b811-9dad-11d1-80b4-00c04fd430c8', 'hello'),
  });
  win.destroy();
}

async function timingAndScreen() {
  const win = new BrowserWindow({ show: false, width: 300, height: 200 });
  await withTimeout(win.loadFile(path.join(__dirname, 'pages', 'uuid.html')), 'page loaded');
  const frame = win.webContents.mainFrame;
  await pageHolds(win, "performance.getEntriesByType('navigation')[0].loadEventEnd > 0",
    'the load timed');
  const seen = await frame.executeJavaScript(`(() => {
    const n = performance.getEntriesByType('navigation')[0];
    return {
      order: 0 < n.domInteractive && n.domInteractive <= n.domContentLoadedEventStart &&
        n.domContentLoadedEventEnd <= n.loadEventStart && n.loadEventStart <= n.loadEventEnd,
      url: n.name.endsWith('/uuid.html'),
      origin: Math.abs(performance.timeOrigin + performance.now() - Date.now()) < 100,
      screen: [screen.width, screen.height, screen.colorDepth],
      avail: screen.availWidth <= screen.width && screen.availHeight <= screen.height,
      subtle: typeof crypto.subtle.digest,
    };
  })()`);
  const primary = screen.getPrimaryDisplay();
  assert.deepStrictEqual(seen, {
    order: true,
    url: true,
    origin: true,
    screen: [primary.bounds.width, primary.bounds.height, primary.colorDepth],
    avail: true,
    // file: pages are secure contexts.
    subtle: 'function',
  });
  win.destroy();
}

// Keys and results cross between the page's crypto.subtle and Node's
// crypto: what one side makes, the other checks.
async function cryptoInterop() {
  const win = new BrowserWindow({ show: false });
  await withTimeout(win.loadFile(path.join(__dirname, 'pages', 'uuid.html')), 'page loaded');
  const key = crypto.randomBytes(32);
  const iv = crypto.randomBytes(12);
  const cipher = crypto.createCipheriv('aes-256-gcm', key, iv);
  cipher.setAAD(Buffer.from('header'));
  const sealed = Buffer.concat([cipher.update('from node'), cipher.final(), cipher.getAuthTag()]);
  const salt = crypto.randomBytes(16);
  const page = await win.webContents.mainFrame.executeJavaScript(`(async () => {
    const bytes = (hex) => new Uint8Array(hex.match(/../g).map((x) => parseInt(x, 16)));
    const hex = (b) => [...new Uint8Array(b)].map((x) => x.toString(16).padStart(2, '0')).join('');
    const aes = await crypto.subtle.importKey('raw', bytes('${key.toString('hex')}'), 'AES-GCM', false, ['decrypt', 'encrypt']);
    const opened = await crypto.subtle.decrypt({ name: 'AES-GCM', iv: bytes('${iv.toString('hex')}'),
      additionalData: new TextEncoder().encode('header') }, aes, bytes('${sealed.toString('hex')}'));
    const pageIv = crypto.getRandomValues(new Uint8Array(12));
    const pageSealed = await crypto.subtle.encrypt({ name: 'AES-GCM', iv: pageIv }, aes,
      new TextEncoder().encode('from the page'));
    const mac = await crypto.subtle.importKey('raw', bytes('${key.toString('hex')}'),
      { name: 'HMAC', hash: 'SHA-384' }, false, ['sign']);
    const pw = await crypto.subtle.importKey('raw', new TextEncoder().encode('hunter2'), 'PBKDF2', false, ['deriveBits']);
    return {
      opened: new TextDecoder().decode(opened),
      iv: hex(pageIv),
      sealed: hex(pageSealed),
      mac: hex(await crypto.subtle.sign('HMAC', mac, new TextEncoder().encode('message'))),
      digest: hex(await crypto.subtle.digest('SHA-512', new TextEncoder().encode('message'))),
      derived: hex(await crypto.subtle.deriveBits({ name: 'PBKDF2', hash: 'SHA-256',
        salt: bytes('${salt.toString('hex')}'), iterations: 1000 }, pw, 256)),
    };
  })()`);
  assert.strictEqual(page.opened, 'from node');
  const pageSealed = Buffer.from(page.sealed, 'hex');
  const decipher = crypto.createDecipheriv('aes-256-gcm', key, Buffer.from(page.iv, 'hex'));
  decipher.setAuthTag(pageSealed.subarray(pageSealed.length - 16));
  assert.strictEqual(Buffer.concat([decipher.update(pageSealed.subarray(0, pageSealed.length - 16)),
    decipher.final()]).toString(), 'from the page');
  assert.strictEqual(page.mac, crypto.createHmac('sha384', key).update('message').digest('hex'));
  assert.strictEqual(page.digest, crypto.createHash('sha512').update('message').digest('hex'));
  assert.strictEqual(page.derived, crypto.pbkdf2Sync('hunter2', salt, 1000, 32, 'sha256').toString('hex'));
  win.destroy();
}

// navigator.permissions.query asks the browser, whose answer is the
// session's permission check handler's.
async function permissions() {
  const ses = session.fromPartition('perm');
  const calls = [];
  ses.setPermissionCheckHandler((contents, permission, origin, details) => {
    calls.push([permission, details.mediaType || '', contents === win.webContents]);
    return permission === 'geolocation' || permission === 'midiSysex';
  });
  const win = new BrowserWindow({ show: false, webPreferences: { partition: 'perm' } });
  await withTimeout(win.loadFile(path.join(__dirname, 'pages', 'uuid.html')), 'page loaded');
  const query = (descriptor) => win.webContents.mainFrame.executeJavaScript(
    `navigator.permissions.query(${JSON.stringify(descriptor)}).then(
       (s) => [s.name, s.state, s instanceof PermissionStatus].join(),
       (e) => e.name + ': ' + e.message)`);
  const cases = [
    [{ name: 'geolocation' }, 'geolocation,granted,true', ['geolocation', '', true]],
    [{ name: 'notifications' }, 'notifications,denied,true', ['notifications', '', true]],
    [{ name: 'camera' }, 'camera,denied,true', ['media', 'video', true]],
    [{ name: 'microphone' }, 'microphone,denied,true', ['media', 'audio', true]],
    [{ name: 'midi', sysex: true }, 'midi,granted,true', ['midiSysex', '', true]],
    [{ name: 'clipboard-read' }, 'clipboard-read,denied,true', ['clipboard-read', '', true]],
    [{ name: 'bogus' }, "TypeError: Failed to execute 'query' on 'Permissions': Failed to read " +
      "the 'name' property from 'PermissionDescriptor': The provided value 'bogus' is not a " +
      'valid enum value of type PermissionName.', null],
    [{}, "TypeError: Failed to execute 'query' on 'Permissions': Failed to read the 'name' " +
      "property from 'PermissionDescriptor': Required member is undefined.", null],
  ];
  for (const [descriptor, expected, call] of cases) {
    calls.length = 0;
    assert.strictEqual(await query(descriptor), expected, JSON.stringify(descriptor));
    assert.deepStrictEqual(calls, call ? [call] : [], JSON.stringify(descriptor));
  }
  // Without a handler the check passes.
  ses.setPermissionCheckHandler(null);
  assert.strictEqual(await query({ name: 'notifications' }), 'notifications,granted,true');
  win.destroy();
}

// Beacons of a page reach its server (the test's own, on loopback), the
// page's last one (sent as it goes) included.
async function beacons() {
  const received = [];
  const server = http.createServer((request, response) => {
    if (request.method === 'GET') {
      response.setHeader('Content-Type', 'text/html');
      response.end('<!DOCTYPE html><title>beacons</title><p>beacons</p>');
      return;
    }
    let body = '';
    request.on('data', (chunk) => { body += chunk; });
    request.on('end', () => {
      received.push([request.method, request.url, request.headers['content-type'] || '', body]);
      response.end();
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const base = `http://127.0.0.1:${server.address().port}`;
  const win = new BrowserWindow({ show: false });
  await withTimeout(win.loadURL(`${base}/page`), 'page loaded');
  const sent = await win.webContents.mainFrame.executeJavaScript(`[
    navigator.sendBeacon('${base}/text', 'hello'),
    navigator.sendBeacon('${base}/blob', new Blob(['{"a":1}'], { type: 'application/json' })),
    navigator.sendBeacon('${base}/form', new URLSearchParams({ k: 'v w' })),
    navigator.sendBeacon('${base}/big', 'x'.repeat(65537)),
    (() => { try { navigator.sendBeacon('ftp://127.0.0.1/'); } catch (e) { return e.name; } })(),
    (addEventListener('pagehide', () => navigator.sendBeacon('${base}/bye', 'gone')), 'armed'),
  ]`);
  assert.deepStrictEqual(sent, [true, true, true, false, 'TypeError', 'armed']);
  await withTimeout(win.loadURL(`${base}/next`), 'navigated away');
  await waitFor(() => received.length === 4, 'the beacons');
  received.sort((a, b) => a[1].localeCompare(b[1]));
  assert.deepStrictEqual(received, [
    ['POST', '/blob', 'application/json', '{"a":1}'],
    ['POST', '/bye', 'text/plain;charset=UTF-8', 'gone'],
    ['POST', '/form', 'application/x-www-form-urlencoded;charset=UTF-8', 'k=v+w'],
    ['POST', '/text', 'text/plain;charset=UTF-8', 'hello'],
  ]);
  win.destroy();
  server.close();
}

async function observers() {
  const win = new BrowserWindow({ show: false, x: 20, y: 20, width: 400, height: 300, useContentSize: true });
  win.removeMenu();
  await withTimeout(win.loadFile(path.join(__dirname, 'pages', 'layout.html')), 'layout.html loaded');
  win.show();
  const frame = win.webContents.mainFrame;
  const js = (code) => frame.executeJavaScript(code);
  // The first observations come with the first frames.
  await pageHolds(win, 'sizes.length >= 1 && seen.length >= 1 && chart.width > 0',
    'the first observations');
  assert.strictEqual(await js('sizes[sizes.length - 1]'), 200);
  assert.deepStrictEqual(await js('seen'), [false]);
  assert.strictEqual(await js('chart.width'), 400);

  win.setContentSize(600, 300);
  await pageHolds(win, 'sizes[sizes.length - 1] === 300', 'the box resized');
  await pageHolds(win, 'chart.width === 600', 'the chart resized');

  await js("document.getElementById('far').scrollIntoView()");
  await pageHolds(win, 'seen[seen.length - 1] === true', 'the far box seen');
  await js('scrollTo(0, 0)');
  await pageHolds(win, 'seen[seen.length - 1] === false', 'the far box gone');
  win.destroy();
}

runWhenReady(async () => {
  await ids();
  await timingAndScreen();
  await cryptoInterop();
  await permissions();
  await beacons();
  await observers();
});
