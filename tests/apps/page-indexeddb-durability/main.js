'use strict';

// What IndexedDB keeps: data across a reload and a restart of the
// application (persistent partition), nothing of an in-memory partition,
// and after kill -9 of the renderer or of the browser every committed
// transaction and nothing of the one that was running.
const assert = require('node:assert');
const childProcess = require('node:child_process');
const path = require('node:path');
const { app, BrowserWindow } = require('kestrune');
const { runWhenReady } = require('../support/gui');

const kPrelude = `
  window.req = (r) => new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });
  window.openDb = () => {
    const r = indexedDB.open('durable', 1);
    r.onupgradeneeded = () => r.result.createObjectStore('s');
    return req(r);
  };
  // Commits "name", then starts a transaction that never ends: it keeps
  // asking for more until the process goes.
  window.commitThenHang = async (name) => {
    const db = await openDb();
    const t = db.transaction('s', 'readwrite', { durability: 'strict' });
    t.objectStore('s').put('committed', name);
    await new Promise((resolve) => { t.oncomplete = resolve; });
    const open = db.transaction('s', 'readwrite');
    const s = open.objectStore('s');
    s.put('uncommitted', name + '-open');
    const more = () => { s.get(name).onsuccess = more; };
    more();
    return 'hanging';
  };
  window.keys = async () => { const db = await openDb(); const k = await req(db.transaction('s').objectStore('s').getAllKeys()); db.close(); return k; };
  true;`;

// Pages are served from a file: the same origin in every run.
async function page(partition) {
  const win = new BrowserWindow({ show: false, webPreferences: { partition } });
  await win.loadFile(path.join(__dirname, 'page.html'));
  await win.webContents.mainFrame.executeJavaScript(kPrelude);
  return { win, run: (code) => win.webContents.mainFrame.executeJavaScript(code) };
}

// A second run of this application (a child browser) with its own role.
function child(role, userData) {
  return childProcess.spawn(process.env.KESTRUNE_EXE || process.execPath,
    [`--user-data-dir=${userData}`, __dirname],
    { env: { ...process.env, IDB_ROLE: role }, stdio: ['ignore', 'pipe', 'inherit'] });
}
function lineFrom(proc, wanted) {
  return new Promise((resolve, reject) => {
    let text = '';
    proc.stdout.on('data', (chunk) => {
      text += chunk;
      const line = text.split('\n').find((l) => l.startsWith(wanted));
      if (line) resolve(line.slice(wanted.length).trim());
    });
    proc.on('exit', (code) => reject(new Error(`child ${wanted} exited ${code}: ${text}`)));
  });
}

async function childRole(role) {
  const one = await page(process.env.IDB_PARTITION || 'persist:idb');
  if (role === 'writer') {
    console.log('ready', await one.run(`commitThenHang('browser-run')`));
    return; // killed by the parent
  }
  console.log('keys', JSON.stringify(await one.run('keys()')));
  app.exit(0);
}

if (process.env.IDB_ROLE) {
  app.whenReady().then(() => childRole(process.env.IDB_ROLE));
} else {
  runWhenReady(async () => {
    // Across a reload, and after the renderer is killed mid-transaction.
    const one = await page('persist:idb');
    assert.strictEqual(await one.run(`commitThenHang('renderer-run')`), 'hanging');
    process.kill(one.win.webContents.getOSProcessId(), 'SIGKILL');
    await new Promise((resolve) => one.win.webContents.once('render-process-gone', resolve));
    one.win.destroy();
    const two = await page('persist:idb');
    assert.deepStrictEqual(await two.run('keys()'), ['renderer-run']);
    two.win.webContents.reload();
    await new Promise((resolve) => two.win.webContents.once('did-finish-load', resolve));
    await two.run(kPrelude);
    assert.deepStrictEqual(await two.run('keys()'), ['renderer-run']);
    two.win.destroy();

    // The browser killed after a commit, with a transaction running; then
    // a new run of the application reads what was committed.
    const userData = path.join(process.env.KESTRUNE_TEST_TMP || '/tmp', 'idb-user-data');
    const writer = child('writer', userData);
    assert.strictEqual(await lineFrom(writer, 'ready'), 'hanging');
    const gone = new Promise((resolve) => writer.on('exit', resolve));
    writer.kill('SIGKILL');
    await gone;
    const reader = child('reader', userData);
    assert.deepStrictEqual(JSON.parse(await lineFrom(reader, 'keys')), ['browser-run']);

    // An in-memory partition keeps nothing for the next run.
    const memory = { ...process.env, IDB_PARTITION: 'idb-memory' };
    for (const role of ['writer', 'reader']) {
      const proc = childProcess.spawn(process.env.KESTRUNE_EXE || process.execPath,
        [`--user-data-dir=${userData}`, __dirname],
        { env: { ...memory, IDB_ROLE: role }, stdio: ['ignore', 'pipe', 'inherit'] });
      if (role === 'writer') {
        assert.strictEqual(await lineFrom(proc, 'ready'), 'hanging');
        const done = new Promise((resolve) => proc.on('exit', resolve));
        proc.kill('SIGKILL');
        await done;
      } else {
        assert.deepStrictEqual(JSON.parse(await lineFrom(proc, 'keys')), []);
      }
    }
  });
}
