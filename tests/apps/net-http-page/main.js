'use strict';

// A document from a loopback HTTP server with its script, style sheet,
// image and iframe: every part of the page comes through the network
// service, and what it asked for reached the server as sent.
const assert = require('node:assert');
const http = require('node:http');
const zlib = require('node:zlib');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { app, BrowserWindow } = require('kestrune');
const { runWhenReady, withTimeout, waitFor, captureWindow } = require('../support/gui');

// A 40x40 solid red PNG, built here so the fixture needs no file.
function redPng() {
  const crc = (buf) => {
    let c = ~0;
    for (const b of buf) {
      c ^= b;
      for (let k = 0; k < 8; k++) c = (c >>> 1) ^ (0xedb88320 & -(c & 1));
    }
    return ~c >>> 0;
  };
  const chunk = (type, data) => {
    const len = Buffer.alloc(4); len.writeUInt32BE(data.length);
    const td = Buffer.concat([Buffer.from(type), data]);
    const c = Buffer.alloc(4); c.writeUInt32BE(crc(td));
    return Buffer.concat([len, td, c]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(40, 0); ihdr.writeUInt32BE(40, 4);
  ihdr[8] = 8; ihdr[9] = 2;
  const row = Buffer.concat([Buffer.from([0]), Buffer.alloc(120, 0)]);
  for (let x = 0; x < 40; x++) row[1 + x * 3] = 255;
  const raw = Buffer.concat(Array(40).fill(row));
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', ihdr), chunk('IDAT', zlib.deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}

const seen = [];
const routes = {
  '/': ['text/html', `<!doctype html><html><head><title>net page</title>
    <link rel="stylesheet" href="/style.css"><script src="/app.js"></script></head>
    <body><h1 id="title">Loaded over HTTP</h1><img id="pic" src="/red.png">
    <iframe id="frame" src="/frame.html" width="300" height="80"></iframe></body></html>`],
  '/style.css': ['text/css', 'body { background: #2060c0; color: white; } h1 { color: yellow; }'],
  '/app.js': ['text/javascript', 'window.scriptRan = "yes";'],
  '/red.png': ['image/png', redPng()],
  '/frame.html': ['text/html', '<!doctype html><body style="background:#30a030">frame body</body>'],
};

runWhenReady(async () => {
  const posts = [];
  const server = http.createServer((req, res) => {
    if (req.url.startsWith('/post')) {
      const chunks = [];
      req.on('data', (chunk) => chunks.push(chunk));
      req.on('end', () => {
        posts.push({ method: req.method, url: req.url, body: Buffer.concat(chunks).toString(),
          custom: req.headers['x-custom'], referer: req.headers.referer,
          agent: req.headers['user-agent'] });
        if (req.url === '/post-redirect') {
          res.writeHead(303, { Location: '/post-target' });
          res.end();
          return;
        }
        res.writeHead(200, { 'Content-Type': 'text/html' });
        res.end('<!doctype html><p>posted');
      });
      return;
    }
    if (req.url === '/set-cookie') {
      res.writeHead(200, { 'Content-Type': 'text/html', 'Set-Cookie': 'flavour=oat; Max-Age=3600; Path=/' });
      res.end('<!doctype html><p>set');
      return;
    }
    if (req.url === '/show-cookie') {
      res.writeHead(200, { 'Content-Type': 'text/html' });
      res.end(`<!doctype html><p>${req.headers.cookie || 'none'}`);
      return;
    }
    seen.push(`${req.method} ${req.url} ua=${req.headers['user-agent'] ? 'set' : 'none'}`);
    const route = routes[req.url];
    if (!route) { res.writeHead(404); res.end('missing'); return; }
    res.writeHead(200, { 'Content-Type': route[0] });
    res.end(route[1]);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const base = `http://127.0.0.1:${server.address().port}`;

  const win = new BrowserWindow({ width: 640, height: 400, show: true, title: 'net page' });
  await withTimeout(win.loadURL(`${base}/`), 'the page');
  const state = await withTimeout(win.webContents.mainFrame.executeJavaScript(`
    new Promise((resolve) => {
      const done = () => resolve({
        script: window.scriptRan,
        color: getComputedStyle(document.getElementById('title')).color,
        image: [document.getElementById('pic').naturalWidth, document.getElementById('pic').complete],
        frames: window.frames.length,
        url: location.href,
      });
      if (document.readyState === 'complete') done(); else window.addEventListener('load', done);
    })`), 'the page state');
  assert.strictEqual(state.script, 'yes');
  assert.strictEqual(state.color, 'rgb(255, 255, 0)');
  assert.deepStrictEqual(state.image, [40, true]);
  assert.strictEqual(state.url, `${base}/`);
  for (const path of ['/', '/style.css', '/app.js', '/red.png', '/frame.html']) {
    assert.ok(seen.includes(`GET ${path} ua=set`), `${path} was asked for: ${seen.join(', ')}`);
  }
  // On screen: the page's blue background, the red image and the green
  // iframe document.
  const near = (a, b) => a.every((v, i) => Math.abs(v - b[i]) <= 8);
  const has = (picture, color) => {
    for (let y = 0; y < picture.height; y += 2) {
      for (let x = 0; x < picture.width; x += 2) {
        if (near(picture.rgb(x, y), color)) return true;
      }
    }
    return false;
  };
  let picture;
  await waitFor(() => {
    try {
      picture = captureWindow('net page');
    } catch {
      // Another test's window went while xdotool looked at it.
      return false;
    }
    return has(picture, [0x20, 0x60, 0xc0]) && has(picture, [255, 0, 0]) &&
      has(picture, [0x30, 0xa0, 0x30]);
  }, 'the page, its image and its iframe on screen');
  if (process.env.KESTRUNE_NET_SCREENSHOT) {
    const { encode } = require('../support/png');
    fs.writeFileSync(process.env.KESTRUNE_NET_SCREENSHOT,
      encode(picture.width, picture.height, (x, y) => [...picture.rgb(x, y), 255]));
  }

  // The load options reach the server: the body, the headers, the
  // referrer and the user agent; a 303 turns the POST into a GET.
  await withTimeout(win.loadURL(`${base}/post`, {
    postData: [{ type: 'rawData', bytes: Buffer.from('a=1&b=two') }],
    extraHeaders: 'X-Custom: given\nContent-Type: application/x-www-form-urlencoded',
    httpReferrer: `${base}/from#fragment`,
    userAgent: 'LoadAgent/2',
  }), 'the posted page');
  assert.deepStrictEqual(posts.shift(), { method: 'POST', url: '/post', body: 'a=1&b=two',
    custom: 'given', referer: `${base}/from`, agent: 'LoadAgent/2' });
  await withTimeout(win.loadURL(`${base}/post-redirect`, {
    postData: [{ type: 'rawData', bytes: Buffer.from('x=1') }],
  }), 'the redirected post');
  assert.deepStrictEqual(posts.map((p) => [p.method, p.url, p.body]),
    [['POST', '/post-redirect', 'x=1'], ['GET', '/post-target', '']]);
  assert.strictEqual(win.webContents.getURL(), `${base}/post-target`);
  // The page keeps the user agent it was loaded with: its later loads, its
  // documents' navigator and their own requests go by it.
  assert.deepStrictEqual(posts.map((p) => p.agent), ['LoadAgent/2', 'LoadAgent/2']);
  assert.strictEqual(win.webContents.getUserAgent(), 'LoadAgent/2');
  assert.strictEqual(await win.webContents.executeJavaScript('navigator.userAgent'),
    'LoadAgent/2');
  // Its workers too, and the workers they start from blob: URLs of their own.
  assert.strictEqual(await withTimeout(win.webContents.executeJavaScript(`new Promise((resolve) => {
    const inner = 'postMessage(navigator.userAgent)';
    const outer = 'const w = new Worker(URL.createObjectURL(new Blob([' + JSON.stringify(inner) +
      ']))); w.onmessage = (e) => postMessage(navigator.userAgent + "|" + e.data);';
    const worker = new Worker(URL.createObjectURL(new Blob([outer])));
    worker.onmessage = (e) => resolve(e.data);
    worker.onerror = (e) => resolve(e.message);
  })`), 'the workers\' user agents'), 'LoadAgent/2|LoadAgent/2');
  posts.length = 0;
  await win.webContents.executeJavaScript(
    "fetch('/post', { method: 'POST', body: 'f=1' }).then((r) => r.text())");
  assert.deepStrictEqual(posts.map((p) => [p.body, p.agent]), [['f=1', 'LoadAgent/2']]);
  win.webContents.setUserAgent('');

  // Cookies stay in their partition: sent back by the one that got them,
  // never by another; a persistent one keeps them in Network/Cookies.
  const text = (w) => w.webContents.mainFrame.executeJavaScript('document.body.textContent');
  const kept = new BrowserWindow({ show: false, webPreferences: { partition: 'persist:cookies' } });
  await withTimeout(kept.loadURL(`${base}/set-cookie`), 'the cookie page');
  await withTimeout(kept.loadURL(`${base}/show-cookie`), 'the cookie check');
  assert.strictEqual((await text(kept)).trim(), 'flavour=oat');
  const stranger = new BrowserWindow({ show: false, webPreferences: { partition: 'persist:stranger' } });
  await withTimeout(stranger.loadURL(`${base}/show-cookie`), 'the other partition');
  assert.strictEqual((await text(stranger)).trim(), 'none');
  const jar = path.join(app.getPath('userData'), 'Partitions', 'cookies', 'Network', 'Cookies');
  assert.ok(fs.existsSync(jar), `${jar} keeps the partition's cookies`);
  kept.destroy();
  stranger.destroy();

  // An http page may not load local files: its image of one stays empty.
  const png = path.join(os.tmpdir(), `net-local-${process.pid}.png`);
  fs.writeFileSync(png, redPng());
  routes['/local.html'] = ['text/html',
    `<!doctype html><img id="local" src="${pathToFileURL(png).href}"><img id="web" src="/red.png">`];
  await withTimeout(win.loadURL(`${base}/local.html`), 'the page with a local image');
  const sizes = await withTimeout(win.webContents.mainFrame.executeJavaScript(`
    new Promise((resolve) => {
      const done = () => resolve(['local', 'web'].map((id) => document.getElementById(id).naturalWidth));
      if (document.readyState === 'complete') done(); else window.addEventListener('load', done);
    })`), 'the images');
  fs.rmSync(png, { force: true });
  assert.deepStrictEqual(sizes, [0, 40]);

  // A server that is not there fails the load with its net error.
  const closed = http.createServer();
  await new Promise((resolve) => closed.listen(0, '127.0.0.1', resolve));
  const deadPort = closed.address().port;
  await new Promise((resolve) => closed.close(resolve));
  await assert.rejects(win.loadURL(`http://127.0.0.1:${deadPort}/`),
    (error) => error.code === 'ERR_CONNECTION_REFUSED' || /ERR_CONNECTION_REFUSED/.test(error.message));
  win.destroy();
  server.close();
});
