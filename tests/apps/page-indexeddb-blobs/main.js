'use strict';

// Blobs and Files as values: stored in IndexedDB with their bytes and read
// back by another renderer after the first one went, cloned by
// structuredClone and postMessage (to windows and workers); engine objects
// that do not clone still refuse.
const assert = require('node:assert');
const http = require('node:http');
const { BrowserWindow } = require('kestrune');
const { runWhenReady, withTimeout } = require('../support/gui');

const kPrelude = `
  window.req = (r) => new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });
  window.openDb = () => {
    const r = indexedDB.open('blobs', 1);
    r.onupgradeneeded = () => r.result.createObjectStore('things');
    return req(r);
  };
  window.describe = async (b) => Object.assign({
    kind: b instanceof File ? 'File' : b instanceof Blob ? 'Blob' : typeof b,
    type: b.type, size: b.size,
    bytes: [...new Uint8Array(await b.arrayBuffer())].slice(0, 8),
  }, b instanceof File ? { name: b.name, lastModified: b.lastModified } : {});
  true;`;

runWhenReady(async () => {
  const server = http.createServer((req, res) => {
    if (req.url === '/echo.js') {
      res.writeHead(200, { 'content-type': 'text/javascript' });
      res.end('onmessage = async (e) => postMessage({ text: await e.data.text(), back: e.data });');
      return;
    }
    res.writeHead(200, { 'content-type': 'text/html' });
    res.end('<!doctype html><title>blobs</title>');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const url = `http://127.0.0.1:${server.address().port}/`;
  const open = async () => {
    const win = new BrowserWindow({ show: false, webPreferences: { partition: 'persist:blobs' } });
    await withTimeout(win.loadURL(url), 'page loaded');
    await win.webContents.executeJavaScript(kPrelude);
    return win;
  };
  const expected = [
    { kind: 'Blob', type: 'text/plain', size: 10, bytes: [104, 101, 108, 108, 111, 32, 98, 108] },
    { kind: 'File', type: 'application/octet-stream', size: 256, bytes: [0, 1, 2, 3, 4, 5, 6, 7], name: 'data.bin', lastModified: 1234 },
    { kind: 'Blob', type: '', size: 0, bytes: [] },
  ];

  const first = await open();
  const written = await first.webContents.executeJavaScript(`(async () => {
    const db = await openDb();
    const t = db.transaction('things', 'readwrite');
    t.objectStore('things').put({
      blob: new Blob(['hello blob'], { type: 'text/plain' }),
      list: [new File([new Uint8Array(256).map((_, i) => i)], 'data.bin',
        { type: 'application/octet-stream', lastModified: 1234 }), new Blob([])],
    }, 1);
    await new Promise((resolve, reject) => { t.oncomplete = resolve; t.onerror = () => reject(t.error); });
    // The same value read back at once.
    const v = await req(db.transaction('things').objectStore('things').get(1));
    db.close();
    return Promise.all([v.blob, ...v.list].map(describe));
  })()`);
  assert.deepStrictEqual(written, expected);

  // structuredClone and postMessage carry them too; a node still does not
  // clone.
  const cloned = await first.webContents.executeJavaScript(`(async () => {
    const file = new File(['abc'], 'a.txt', { type: 'text/plain', lastModified: 7 });
    const copy = structuredClone({ file });
    const posted = await new Promise((resolve) => {
      window.onmessage = (e) => resolve(e.data.text());
      postMessage(new Blob(['posted']), '*');
    });
    let node;
    try { structuredClone(document.body); node = 'cloned'; } catch (e) { node = e.name; }
    // A worker reads a file sent to it and sends it back.
    const worker = new Worker('/echo.js');
    const echoed = await new Promise((resolve) => {
      worker.onmessage = (e) => resolve(e.data);
      worker.postMessage(file);
    });
    worker.terminate();
    return [await describe(copy.file), copy.file !== file, await copy.file.text(), posted, node,
      echoed.text, await describe(echoed.back)];
  })()`);
  const abc = { kind: 'File', type: 'text/plain', size: 3, bytes: [97, 98, 99], name: 'a.txt', lastModified: 7 };
  assert.deepStrictEqual(cloned, [abc, true, 'abc', 'posted', 'DataCloneError', 'abc', abc]);
  first.destroy();

  // Another window (another renderer) of the same partition reads them.
  const second = await open();
  const read = await second.webContents.executeJavaScript(`(async () => {
    const db = await openDb();
    const v = await req(db.transaction('things').objectStore('things').get(1));
    return [...await Promise.all([v.blob, ...v.list].map(describe)), await v.blob.text()];
  })()`);
  assert.deepStrictEqual(read, [...expected, 'hello blob']);
  second.destroy();
  server.close();
});
