'use strict';

// The network service is a process of its own: killed while a document is
// loading, the load fails instead of hanging, and the next load starts the
// service again. A persistent partition keeps its HTTP cache in its
// "Cache" directory; one in memory leaves nothing on disk.
const assert = require('node:assert');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { app, BrowserWindow } = require('kestrune');
const { runWhenReady, withTimeout, waitFor } = require('../support/gui');

// The pid of this browser's network service process, or 0.
function networkServicePid() {
  const out = execFileSync('ps', ['-o', 'pid=,args=', '--ppid', String(process.pid)])
    .toString();
  for (const line of out.split('\n')) {
    if (line.includes('network.mojom.NetworkService')) return Number(line.trim().split(/\s+/)[0]);
  }
  return 0;
}

runWhenReady(async () => {
  let stalled = false;
  const hits = {};
  const server = http.createServer((req, res) => {
    hits[req.url] = (hits[req.url] || 0) + 1;
    if (req.url === '/slow') {
      // No answer: the load waits in the service.
      stalled = true;
      return;
    }
    res.writeHead(200, { 'Content-Type': 'text/html', 'Cache-Control': 'max-age=3600' });
    res.end(`<!doctype html><title>ok</title><p>${req.url}`);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const base = `http://127.0.0.1:${server.address().port}`;

  const win = new BrowserWindow({ show: false });
  await withTimeout(win.loadURL(`${base}/first`), 'the first page');
  const pid = networkServicePid();
  assert.ok(pid > 0, 'the network service runs in a process of its own');

  const slow = win.loadURL(`${base}/slow`);
  await waitFor(() => stalled, 'the slow load to reach the server');
  process.kill(pid, 'SIGKILL');
  await withTimeout(slow.then(() => 'loaded', () => 'failed'), 'the killed load')
    .then((outcome) => assert.strictEqual(outcome, 'failed'));

  await withTimeout(win.loadURL(`${base}/again`), 'the load after the restart');
  const text = await win.webContents.mainFrame.executeJavaScript('document.body.textContent');
  assert.strictEqual(text.trim(), '/again');
  const restarted = networkServicePid();
  assert.ok(restarted > 0 && restarted !== pid, 'a new network service process runs');
  win.destroy();

  const userData = app.getPath('userData');
  const persistent = new BrowserWindow({ show: false, webPreferences: { partition: 'persist:kept' } });
  const session = persistent.webContents.session;
  await withTimeout(persistent.loadURL(`${base}/cached`), 'the persistent page');
  assert.ok(fs.existsSync(path.join(userData, 'Partitions', 'kept', 'Cache')),
    "the partition's cache is in its Cache directory");
  const size = await withTimeout(session.getCacheSize(), 'the cache size');
  assert.ok(size > 0, `the cached page takes room (${size})`);
  // Kept across a restart of the service: the page comes from the cache.
  session.flushStorageData();
  await withTimeout(session.getCacheSize(), 'the flush');
  process.kill(networkServicePid(), 'SIGKILL');
  await waitFor(() => networkServicePid() === 0, 'the service to end');
  const hitsBefore = hits['/cached'];
  await withTimeout(persistent.loadURL(`${base}/other`).catch(() =>
    persistent.loadURL(`${base}/other`)), 'a load that restarts the service');
  await withTimeout(persistent.loadURL(`${base}/cached`), 'the cached page again');
  assert.strictEqual(hits['/cached'], hitsBefore, 'the cached page came from the disk cache');
  await withTimeout(session.clearCache(), 'clearing the cache');
  const cleared = await withTimeout(session.getCacheSize(), 'the cleared size');
  assert.strictEqual(cleared, 0, 'a cleared cache holds nothing');
  await withTimeout(persistent.loadURL(`${base}/cached`), 'the page after clearing');
  assert.strictEqual(hits['/cached'], hitsBefore + 1, 'a cleared cache asks the server again');
  persistent.destroy();

  const memory = new BrowserWindow({ show: false, webPreferences: { partition: 'fleeting' } });
  await withTimeout(memory.loadURL(`${base}/memory`), 'the in-memory page');
  memory.destroy();
  const partitions = fs.existsSync(path.join(userData, 'Partitions')) ?
    fs.readdirSync(path.join(userData, 'Partitions')) : [];
  assert.deepStrictEqual(partitions.filter((name) => name.toLowerCase().includes('fleeting')), [],
    'an in-memory partition writes nothing');
  server.close();
});
