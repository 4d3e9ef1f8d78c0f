'use strict';

// Shared workers across windows: windows of one origin and one session,
// each with a renderer of its own, reach one worker instance; other
// origins and other partitions never share it; it ends with its last
// client; a renderer that lies about shared workers is ended.
const assert = require('node:assert');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { BrowserWindow } = require('kestrune');
const { runWhenReady, withTimeout, nextEvent } = require('../support/gui');
const { rendererForgeryPath } = require('../support/renderer-forgery');

// A loopback server of the worker's script (each server an origin).
function serve() {
  const script = fs.readFileSync(path.join(__dirname, 'counter.js'));
  const server = http.createServer((req, res) => {
    if (req.url === '/counter.js') {
      res.writeHead(200, { 'content-type': 'text/javascript' });
      res.end(script);
    } else if (req.url === '/') {
      res.writeHead(200, { 'content-type': 'text/html' });
      res.end('<!doctype html><title>shared</title><p>client</p>');
    } else {
      res.writeHead(404);
      res.end();
    }
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    resolve({ server, url: `http://127.0.0.1:${server.address().port}/` });
  }));
}

async function open(url, webPreferences = {}) {
  const win = new BrowserWindow({ show: false, webPreferences });
  await win.loadURL(url);
  const run = (code) => withTimeout(win.webContents.mainFrame.executeJavaScript(
    `(async () => { ${code} })().then((v) => v, (e) => 'rejected ' + e.name + ': ' + e.message)`), code);
  return { win, run };
}

// Connects (once per window and name) and asks the worker for its count.
const ask = (name, script = 'counter.js') => `
  window.workers = window.workers || {};
  const key = ${JSON.stringify(name + ' ' + script)};
  const w = window.workers[key] || (window.workers[key] = new SharedWorker(${JSON.stringify(script)}, ${JSON.stringify(name)}));
  return await new Promise((resolve) => {
    w.onerror = () => resolve('error');
    w.port.onmessage = (e) => resolve(e.data);
    w.port.postMessage('count');
  });`;

runWhenReady(async () => {
  const a = await serve();
  const b = await serve();

  const one = await open(a.url);
  const two = await open(a.url);
  assert.notStrictEqual(one.win.webContents.getOSProcessId(), two.win.webContents.getOSProcessId(),
    'each window has a renderer of its own');

  // [what, window, name, expected "count connections"]
  const rows = [
    ['the first client starts the worker', one, 'w', '1 1'],
    ['a window of another renderer reaches the same instance', two, 'w', '2 2'],
    ['the first client hears the same count', one, 'w', '3 2'],
    ['another name is another instance', two, 'v', '1 1'],
  ];
  for (const [what, w, name, expected] of rows)
    assert.strictEqual(await w.run(ask(name)), expected, what);

  // Another origin and another partition have instances of their own.
  const other = await open(b.url);
  assert.strictEqual(await other.run(ask('w')), '1 1', 'another origin');
  const partitioned = await open(a.url, { partition: 'elsewhere' });
  assert.strictEqual(await partitioned.run(ask('w')), '1 1', 'another partition');
  assert.strictEqual(await one.run(ask('w')), '4 2', 'the instance was not touched');

  // A client's going leaves the instance to the others; the last one's
  // going ends it, and the next client starts a new one.
  two.win.destroy();
  assert.strictEqual(await one.run(ask('w')), '5 2', 'after the second client went');
  one.win.destroy();
  const three = await open(a.url);
  assert.strictEqual(await three.run(ask('w')), '1 1', 'a new instance after the last client went');
  const four = await open(a.url);
  assert.strictEqual(await four.run(ask('w')), '2 2', 'the new instance is shared too');

  // A script that cannot be loaded fires error at every client, whichever
  // renderer runs the instance.
  const [gotThree, gotFour] = await Promise.all([three.run(ask('m', 'missing.js')), four.run(ask('m', 'missing.js'))]);
  assert.deepStrictEqual([gotThree, gotFour], ['error', 'error'], 'a missing script');

  // A renderer that asks for another origin's worker, or reports on an
  // instance it was never given, is ended; the instances stay whole.
  for (const forged of [JSON.stringify(b.url + 'counter.js'), '987654'])
  {
    const liar = await open(a.url, { nodeIntegration: true, contextIsolation: false, sandbox: false });
    const gone = nextEvent(liar.win.webContents, 'render-process-gone');
    liar.win.webContents.mainFrame.executeJavaScript(
      `require(${JSON.stringify(rendererForgeryPath)}).forgeSharedWorker(${forged}); 1`).catch(() => {});
    const [, details] = await withTimeout(gone, 'the lying renderer ending');
    assert.strictEqual(details.reason, 'killed', forged);
    liar.win.destroy();
  }
  assert.strictEqual(await other.run(ask('w')), '2 1', 'the other origin after the forgeries');
  assert.strictEqual(await four.run(ask('w')), '3 2', 'the origin after the forgeries');

  for (const w of [three, four, other, partitioned]) w.win.destroy();
  a.server.close();
  b.server.close();
});
