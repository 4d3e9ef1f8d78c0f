'use strict';

// localStorage and sessionStorage of real pages: the Storage interface,
// storage events between windows, the quota, what survives a reload and a
// restart of the application, documents without an origin, and
// session.clearStorageData.
const assert = require('node:assert');
const http = require('node:http');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { app, BrowserWindow, session } = require('kestrune');
const { runWhenReady, sleep, nextEvent, withTimeout } = require('../support/gui');
const { rendererForgeryPath } = require('../support/renderer-forgery');
const { failNow } = require('../support/check');

const page = path.join(__dirname, 'page.html');
const role = (process.argv.find((a) => a.startsWith('--role=')) || '').slice(7);

// A loopback server of the page; each server is an origin of its own.
function serve() {
  const html = fs.readFileSync(page);
  const server = http.createServer((req, res) => {
    res.writeHead(200, { 'content-type': 'text/html' });
    res.end(html);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    resolve({ server, url: `http://127.0.0.1:${server.address().port}` });
  }));
}

async function open(url, partition = 'storage') {
  const win = new BrowserWindow({ show: false, webPreferences: { partition } });
  if (url.startsWith('http')) await win.loadURL(url);
  else await win.loadFile(url);
  const run = (code) => win.webContents.mainFrame.executeJavaScript(
    `(() => { try { ${code} } catch (e) { return 'threw ' + e.name; } })()`);
  return { win, run };
}

// The value of `code` in `w` once `ready` holds for it (changes of other
// windows arrive in their own time).
async function until(w, code, ready) {
  let value;
  for (let i = 0; i < 300; i++) {
    value = await w.run(code);
    if (ready(value)) return value;
    await sleep(50);
  }
  return value;
}

// Runs this application again on `userData` in the role `name`.
function rerun(name, userData) {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath,
      [`--user-data-dir=${userData}`, __dirname, `--role=${name}`],
      { stdio: ['ignore', 'inherit', 'inherit'] });
    child.on('error', reject);
    child.on('exit', (code) => code === 0 ? resolve()
      : reject(new Error(`the ${name} run exited with ${code}`)));
  });
}

if (role === 'write' || role === 'read') {
  // One run on a persistent and an in-memory partition of file: pages.
  app.whenReady().then(async () => {
    const disk = await open(page, 'persist:kept');
    const memory = await open(page, 'scratch');
    if (role === 'write') {
      assert.strictEqual(await disk.run(`localStorage.setItem('run', 'first'); return localStorage.length`), 1);
      await memory.run(`localStorage.setItem('run', 'first')`);
      assert.strictEqual(await memory.run(`return localStorage.getItem('run')`), 'first');
    } else {
      assert.strictEqual(await disk.run(`return localStorage.getItem('run')`), 'first');
      assert.strictEqual(await memory.run(`return localStorage.getItem('run')`), null);
    }
    app.quit();
  }).catch(failNow);
} else {
  runWhenReady(async () => {
    const a = await serve();
    const b = await serve();

    // The interface, one case per row: [script, result].
    const one = await open(a.url);
    const rows = [
      [`localStorage.clear(); return localStorage.length`, 0],
      [`localStorage.setItem('k', 'v'); return [localStorage.getItem('k'), localStorage.length]`, ['v', 1]],
      [`return localStorage.getItem('missing')`, null],
      [`localStorage.setItem('n', 42); return typeof localStorage.getItem('n') + localStorage.n`, 'string42'],
      [`localStorage.named = 'x'; return [localStorage.getItem('named'), localStorage.named, 'named' in localStorage]`, ['x', 'x', true]],
      [`delete localStorage.named; return [localStorage.getItem('named'), 'named' in localStorage]`, [null, false]],
      // Named items never hide the methods.
      [`localStorage.setItem('getItem', 'shadow'); return typeof localStorage.getItem`, 'function'],
      [`localStorage.removeItem('getItem'); localStorage.removeItem('absent'); return localStorage.length`, 2],
      [`return [localStorage.key(0), localStorage.key(1), localStorage.key(2)]`, ['k', 'n', null]],
      [`return Object.keys(localStorage).sort()`, ['k', 'n']],
      [`localStorage.setItem('k', 'w'); return [localStorage.getItem('k'), localStorage.length]`, ['w', 2]],
      [`localStorage.setItem('héllo ✓ 𝄞', 'zwölf 𝄞'); return localStorage.getItem('héllo ✓ 𝄞')`, 'zwölf 𝄞'],
      [`localStorage.setItem('', 'empty key'); return localStorage.getItem('')`, 'empty key'],
      [`localStorage.setItem('nul\\0key', 'a\\0b'); return localStorage.getItem('nul\\0key').length`, 3],
      [`return [localStorage.setItem.length, localStorage instanceof Storage, localStorage === window.localStorage]`, [2, true, true]],
      [`sessionStorage.setItem('s', '1'); return [sessionStorage.getItem('s'), localStorage.getItem('s')]`, ['1', null]],
      [`const e = new StorageEvent('storage', {key: 'a', newValue: 'b', storageArea: localStorage}); return [e.key, e.oldValue, e.newValue, e.url, e.storageArea === localStorage]`,
        ['a', null, 'b', '', true]],
    ];
    for (const [script, expected] of rows) {
      const got = await one.run(script);
      assert.deepStrictEqual(got, expected, script + ' gave ' + JSON.stringify(got));
    }

    // The quota: 5 MiB of UTF-16 code units of keys and values per origin.
    const quota = [
      [`localStorage.clear(); localStorage.setItem('big', 'x'.repeat(5 * 1024 * 1024 - 3)); return localStorage.getItem('big').length`,
        5 * 1024 * 1024 - 3],
      [`localStorage.setItem('k', 'y')`, 'threw QuotaExceededError'],
      // A character outside the BMP counts twice.
      [`localStorage.setItem('big', 'x'.repeat(5 * 1024 * 1024 - 4) + '𝄞')`, 'threw QuotaExceededError'],
      [`return localStorage.getItem('big').length + ',' + localStorage.length`, `${5 * 1024 * 1024 - 3},1`],
      [`localStorage.setItem('big', 'x'.repeat(5 * 1024 * 1024 - 4) + '')`, null],
      [`localStorage.setItem('q', '')`, null],
    ];
    for (const [script, expected] of quota) {
      const got = await one.run(script);
      assert.deepStrictEqual(got, expected, script + ' gave ' + JSON.stringify(got));
    }
    // The browser holds the same: a new window of the origin reads it all.
    const check = await open(a.url);
    assert.strictEqual(await check.run(`return localStorage.getItem('big').length + ',' + localStorage.length`),
      `${5 * 1024 * 1024 - 4},2`);
    await one.run(`localStorage.clear()`);
    check.win.destroy();

    // Storage events: other windows of the origin hear each change, the
    // writer and other origins do not; sessionStorage is per window.
    const two = await open(a.url);
    const other = await open(b.url);
    for (const w of [one, two, other]) await w.run(`localStorage.length; sessionStorage.length; heard.length = 0`);
    // A window that only listens, never touching its storage, hears too.
    const listener = await open(a.url);
    await one.run(`localStorage.setItem('e', '1'); localStorage.setItem('e', '2'); localStorage.setItem('e', '2');
                   localStorage.removeItem('e'); localStorage.setItem('f', '3'); localStorage.clear();
                   sessionStorage.setItem('mine', 'x'); location.hash = 'moved'; localStorage.setItem('g', '4')`);
    const heard = await until(two, `return heard`, (h) => h.length >= 6);
    const expected = [
      ['local', 'e', null, '1', '/', true, true],
      ['local', 'e', '1', '2', '/', true, true],
      ['local', 'e', '2', null, '/', true, true],
      ['local', 'f', null, '3', '/', true, true],
      ['local', null, null, null, '/', true, true],
      ['local', 'g', null, '4', '/#moved', true, true],
    ];
    assert.deepStrictEqual(heard, expected);
    assert.deepStrictEqual(await until(listener, `return heard`, (h) => h.length >= 6), expected);
    listener.win.destroy();
    assert.deepStrictEqual(await two.run(`return [localStorage.getItem('g'), localStorage.length, sessionStorage.getItem('mine')]`),
      ['4', 1, null]);
    assert.deepStrictEqual(await one.run(`return heard`), []);
    assert.deepStrictEqual(await other.run(`return [heard, localStorage.length]`), [[], 0]);
    // A change from the second window reaches the first.
    await two.run(`localStorage.setItem('back', 'yes')`);
    await until(one, `return heard.length`, (n) => n > 0);
    assert.deepStrictEqual(await one.run(`return [heard, localStorage.getItem('back')]`),
      [[['local', 'back', null, 'yes', '/', true, true]], 'yes']);

    // A reload keeps both areas of the window.
    await one.win.webContents.loadURL(a.url);
    assert.deepStrictEqual(await one.run(`return [localStorage.getItem('back'), sessionStorage.getItem('mine')]`),
      ['yes', 'x']);

    // navigator.storage: the origin's bytes (UTF-16) and a quota the
    // application's policy leaves unlimited (the free disk), persistent.
    await two.run(`localStorage.clear(); localStorage.setItem('abc', 'defg')`);
    const estimate = await two.win.webContents.mainFrame.executeJavaScript(
      `Promise.all([navigator.storage.estimate(), navigator.storage.persisted(), navigator.storage.persist(),
                    navigator.storage === navigator.storage])`);
    assert.strictEqual(estimate[0].usage, 14);
    const fsInfo = fs.statfsSync(app.getPath('userData'));
    const free = fsInfo.bavail * fsInfo.bsize;
    assert.ok(Math.abs(estimate[0].quota - 14 - free) < free / 20, `${estimate[0].quota} for ${free} free`);
    assert.deepStrictEqual(estimate.slice(1), [true, true, true]);

    // Documents without an origin: data: has no storage, file: has one
    // area for all its documents.
    const data = new BrowserWindow({ show: false, webPreferences: { partition: 'storage' } });
    await data.loadURL('data:text/html,<p>data</p>');
    assert.deepStrictEqual(await data.webContents.mainFrame.executeJavaScript(
      `(async () => [(() => { try { localStorage; return 'ok'; } catch (e) { return e.name; } })(),
        (() => { try { sessionStorage; return 'ok'; } catch (e) { return e.name; } })(),
        await navigator.storage.estimate().then(() => 'ok', (e) => e.name)])()`),
      ['SecurityError', 'SecurityError', 'TypeError']);
    data.destroy();
    const file = await open(page);
    assert.strictEqual(await file.run(`localStorage.setItem('file', 'here'); return localStorage.getItem('file')`), 'here');
    const file2 = await open(path.join(__dirname, 'main.js'));
    assert.strictEqual(await file2.run(`return localStorage.getItem('file')`), 'here');

    // clearStorageData: one origin, one kind.
    const ses = session.fromPartition('storage');
    await other.run(`localStorage.setItem('b', 'kept'); document.cookie = 'c=1'`);
    await ses.clearStorageData({ origin: a.url, storages: ['LocalStorage'] });
    assert.deepStrictEqual(await one.run(`return [localStorage.length, sessionStorage.length]`), [0, 0]);
    assert.deepStrictEqual(await other.run(`return [localStorage.getItem('b'), document.cookie]`), ['kept', 'c=1']);
    await ses.clearStorageData({ storages: ['cookies'] });
    assert.deepStrictEqual(await other.run(`return [localStorage.getItem('b'), document.cookie]`), ['kept', '']);
    await ses.clearStorageData({ storages: ['indexdb'] });
    assert.strictEqual(await other.run(`return localStorage.getItem('b')`), 'kept');
    await ses.clearStorageData();
    assert.strictEqual(await other.run(`return localStorage.getItem('b')`), null);
    assert.strictEqual(await file.run(`return localStorage.getItem('file')`), null);
    // A new window reads the cleared area from the browser, not a copy.
    const fresh = await open(b.url);
    assert.strictEqual(await fresh.run(`return localStorage.length`), 0);

    // A renderer that sends changes no page makes is ended; the browser
    // and the other pages keep their storage.
    for (const kind of ['value-without-key', 'oversized', 'cache-name']) {
      const victim = new BrowserWindow({ show: false, webPreferences: {
        partition: 'storage', nodeIntegration: true, contextIsolation: false, sandbox: false } });
      await victim.loadURL(b.url);
      const gone = nextEvent(victim.webContents, 'render-process-gone');
      victim.webContents.mainFrame.executeJavaScript(
        kind === 'cache-name' ? `require(${JSON.stringify(rendererForgeryPath)}).forgeCacheName(); 1`
          : `require(${JSON.stringify(rendererForgeryPath)}).forgeStorageChange(${JSON.stringify(kind)}); 1`).catch(() => {});
      const [, details] = await withTimeout(gone, 'the lying renderer ending');
      assert.strictEqual(details.reason, 'killed', kind);
      victim.destroy();
    }
    await fresh.run(`localStorage.setItem('after', 'forgery')`);
    assert.strictEqual(await until(other, `return localStorage.getItem('after')`, (v) => v !== null), 'forgery');

    for (const w of [one, two, other, file, file2, fresh]) w.win.destroy();
    a.server.close();
    b.server.close();

    // Across a restart: kept in a persistent partition, gone in memory.
    const userData = fs.mkdtempSync(path.join(os.tmpdir(), 'page-storage-'));
    try {
      await rerun('write', userData);
      await rerun('read', userData);
    } finally {
      fs.rmSync(userData, { recursive: true, force: true });
    }
  });
}
