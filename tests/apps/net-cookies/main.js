'use strict';

// One cookie store per partition, in the network service: what a loopback
// server sets is seen by session.cookies and document.cookie and sent back;
// what session.cookies or a page's script sets reaches the server; a
// persistent partition keeps its cookies across a restart, one in memory
// writes none.
const assert = require('node:assert');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { app, session, BrowserWindow } = require('kestrune');
const { runWhenReady, withTimeout, waitFor } = require('../support/gui');
const { failNow } = require('../support/check');

const arg = (name) => (process.argv.find((a) => a.startsWith(`--${name}=`)) || '').slice(name.length + 3);
const role = arg('role');

// Every request's Cookie header, by path.
const received = [];
function serve() {
  const server = http.createServer((req, res) => {
    received.push({ path: req.url, cookie: req.headers.cookie || '' });
    if (req.url === '/set') {
      res.setHeader('Set-Cookie', ['srv=1; Path=/', 'hid=2; Path=/; HttpOnly',
        'strict=3; Path=/; SameSite=Strict']);
    } else if (req.url.startsWith('/keep')) {
      res.setHeader('Set-Cookie', [`${req.url.slice(6)}=v; Path=/; Max-Age=86400`]);
    }
    res.setHeader('Content-Type', 'text/html');
    res.end(`<!doctype html><title>${req.url}</title><p>${req.headers.cookie || ''}</p>`);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function run(args, userData) {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, [`--user-data-dir=${userData}`, __dirname, ...args],
      { stdio: ['ignore', 'inherit', 'inherit'] });
    child.on('error', reject);
    child.on('exit', (code) => code === 0 ? resolve() : reject(new Error(`${args} exited with ${code}`)));
  });
}

const lastCookie = (p) => [...received].reverse().find((r) => r.path === p).cookie;
const sorted = (line) => line.split('; ').filter(Boolean).sort().join('; ');

function filesContaining(dir, text) {
  const found = [];
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) found.push(...filesContaining(full, text));
    else if (fs.readFileSync(full).includes(text)) found.push(full);
  }
  return found;
}

if (role === 'write' || role === 'read') {
  // A later run against the first run's user data.
  app.whenReady().then(async () => {
    const base = arg('base');
    for (const [partition, name] of [['persist:kept', 'keptval'], ['memory', 'memval']]) {
      const win = new BrowserWindow({ show: false, webPreferences: { partition } });
      if (role === 'write') {
        await withTimeout(win.loadURL(`${base}/keep?${name}`), 'the cookie page');
      } else {
        const names = (await session.fromPartition(partition).cookies.get({})).map((c) => c.name);
        const text = await withTimeout(
          win.loadURL(`${base}/echo`).then(() => win.webContents.mainFrame.executeJavaScript('document.body.textContent')), 'echo');
        if (partition === 'persist:kept') {
          assert.deepStrictEqual(names, ['keptval']);
          assert.strictEqual(text, 'keptval=v');
        } else {
          assert.deepStrictEqual(names, []);
          assert.strictEqual(text, '');
        }
      }
    }
    app.exit(0);
  }).catch(failNow);
} else {
  runWhenReady(async () => {
    const server = await serve();
    const base = `http://127.0.0.1:${server.address().port}`;
    const ses = session.fromPartition('net-cookies');
    const changes = [];
    ses.cookies.on('changed', (event, cookie, cause, removed) => changes.push({ name: cookie.name, cause, removed }));
    const win = new BrowserWindow({ show: false, webPreferences: { partition: 'net-cookies' } });

    // The server's cookies, in the store the browser reads.
    await withTimeout(win.loadURL(`${base}/set`), 'the page that sets cookies');
    const got = await ses.cookies.get({ url: base });
    assert.deepStrictEqual(got.map((c) => [c.name, c.value, c.httpOnly, c.sameSite]).sort(), [
      ['hid', '2', true, 'lax'],
      ['srv', '1', false, 'lax'],
      ['strict', '3', false, 'strict'],
    ]);
    await waitFor(() => changes.some((c) => c.name === 'srv'), 'the change of a server cookie');
    assert.deepStrictEqual(changes.find((c) => c.name === 'srv'), { name: 'srv', cause: 'explicit', removed: false });

    // Script sees all but the HttpOnly one.
    const js = (code) => win.webContents.mainFrame.executeJavaScript(code);
    assert.strictEqual(sorted(await js('document.cookie')), 'srv=1; strict=3');

    // Sent back on the next request, with what script and the API set.
    await js('document.cookie = "page=4; path=/"; document.cookie = "sneak=5; HttpOnly"');
    await ses.cookies.set({ url: base, name: 'api', value: '6' });
    assert.strictEqual(sorted(await js('fetch("/echo").then(() => document.cookie)')),
      'api=6; page=4; srv=1; strict=3');
    assert.strictEqual(sorted(lastCookie('/echo')), 'api=6; hid=2; page=4; srv=1; strict=3');
    await withTimeout(win.loadURL(`${base}/again`), 'a navigation');
    assert.strictEqual(sorted(lastCookie('/again')), 'api=6; hid=2; page=4; srv=1; strict=3');
    // A removal in the browser is seen by the page at once.
    await ses.cookies.remove(base, 'srv');
    assert.strictEqual(sorted(await js('document.cookie')), 'api=6; page=4; strict=3');
    win.destroy();

    // Kept across a restart only by the persistent partition.
    const userData = `${process.env.KESTRUNE_TEST_TMP}/restart`;
    await run(['--role=write', `--base=${base}`, ], userData);
    await run(['--role=read', `--base=${base}`], userData);
    server.close();
    assert.notDeepStrictEqual(filesContaining(userData, 'keptval'), []);
    assert.deepStrictEqual(filesContaining(userData, 'memval'), []);
  });
}
