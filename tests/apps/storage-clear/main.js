'use strict';

// session.clearStorageData over each kind of data a session keeps
// (cookies, local and session storage, caches), one mask at a time: each
// clears its own kind and leaves the others, of the origin given or of
// all; names are matched whatever their case, unknown names add nothing,
// and caches follow the temporary quota. Also clearCodeCaches' argument.
const assert = require('node:assert');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { BrowserWindow, session } = require('kestrune');
const { runWhenReady, withTimeout } = require('../support/gui');

// Two hosts, since cookies do not tell ports apart.
function serve(host) {
  const server = http.createServer((req, res) => {
    res.writeHead(200, { 'content-type': 'text/html' });
    res.end('<!DOCTYPE html><title>store</title>');
  });
  return new Promise((resolve) => server.listen(0, host, () => resolve(server)));
}

runWhenReady(async () => {
  const servers = [await serve('127.0.0.1'), await serve('127.0.0.2')];
  const urls = servers.map((s) => `http://${s.address().address}:${s.address().port}/`);
  const ses = session.fromPartition('clearing');
  const pages = [];
  for (const url of urls) {
    const win = new BrowserWindow({ show: false, webPreferences: { session: ses } });
    await withTimeout(win.loadURL(url), 'the page');
    pages.push((code) => win.webContents.mainFrame.executeJavaScript(`(async () => { ${code} })()`));
  }
  const seed = (run) => run(`
    document.cookie = 'kept=1; max-age=3600';
    localStorage.setItem('local', '1');
    sessionStorage.setItem('session', '1');
    await (await caches.open('c')).put('/x', new Response('cached'));`);
  // What of each kind the page still has.
  const left = (run) => run(`return {
    cookies: document.cookie.includes('kept=1'),
    local: localStorage.getItem('local') === '1',
    session: sessionStorage.getItem('session') === '1',
    caches: await caches.has('c') };`);
  const all = { cookies: true, local: true, session: true, caches: true };

  // [options, what the first origin keeps, what the second keeps]
  const rows = [
    [{ storages: ['cookies'] }, { ...all, cookies: false }, { ...all, cookies: false }],
    [{ storages: ['Cookies'], origin: urls[0] }, { ...all, cookies: false }, all],
    [{ storages: ['localstorage'] }, { ...all, local: false, session: false },
      { ...all, local: false, session: false }],
    [{ storages: ['LOCALSTORAGE'], origin: urls[1] }, all, { ...all, local: false, session: false }],
    [{ storages: ['cachestorage'] }, { ...all, caches: false }, { ...all, caches: false }],
    [{ storages: ['cachestorage'], origin: urls[0] }, { ...all, caches: false }, all],
    // Caches are held to the temporary quota.
    [{ storages: ['cachestorage'], quotas: ['syncable'] }, all, all],
    [{ storages: ['cachestorage'], quotas: ['temporary'] }, { ...all, caches: false }, { ...all, caches: false }],
    [{ storages: ['indexeddb', 'filesystem', 'websql', 'shadercache', 'serviceworkers'] }, all, all],
    [{ storages: [] }, all, all],
    [{ origin: urls[1] }, all, { cookies: false, local: false, session: false, caches: false }],
    [undefined, { cookies: false, local: false, session: false, caches: false },
      { cookies: false, local: false, session: false, caches: false }],
  ];
  for (const [options, first, second] of rows) {
    for (const run of pages) await seed(run);
    await withTimeout(ses.clearStorageData(options), 'the clearing');
    assert.deepStrictEqual([await left(pages[0]), await left(pages[1])], [first, second],
      JSON.stringify(options));
  }

  // Code caches: the options must be an object; the session keeps no
  // generated code of its own, so there is nothing else to see.
  await withTimeout(ses.clearCodeCaches({}), 'clearCodeCaches');
  await withTimeout(ses.clearCodeCaches({ urls: [`${urls[0]}app.js`] }), 'clearCodeCaches');
  assert.throws(() => ses.clearCodeCaches('all'), TypeError);
  // With no code cache to move, setting its path checks nothing and does
  // nothing, whatever the path.
  for (const where of [path.join(os.tmpdir(), 'code-cache'), 'relative', undefined]) {
    assert.strictEqual(ses.setCodeCachePath(where), undefined);
  }
  for (const server of servers) server.close();
});
