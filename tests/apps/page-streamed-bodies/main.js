'use strict';

// A response body that a loopback server sends in chunks with pauses
// reaches the page as it comes: XMLHttpRequest is in readyState 3 with the
// partial responseText and fires progress while the load goes on, and a
// fetch's body stream hands each chunk over before the next is sent. What
// needs a body whole (text(), the Cache API) waits for all of it.
const assert = require('node:assert');
const http = require('node:http');
const { BrowserWindow } = require('kestrune');
const { withTimeout, runWhenReady } = require('../support/gui');

runWhenReady(async () => {
  // Each chunk waits for the page to have seen the one before: the page's
  // view of the body during the load is the point.
  let release = null;
  const server = http.createServer(async (req, res) => {
    if (req.url === '/page.html') {
      res.setHeader('Content-Type', 'text/html');
      res.end('<!doctype html><title>stream</title>');
      return;
    }
    res.setHeader('Content-Type', 'text/plain');
    res.setHeader('Content-Length', '15');
    res.flushHeaders();
    for (const chunk of ['aaaaa', 'bbbbb', 'ccccc']) {
      await new Promise((resolve) => { release = resolve; });
      res.write(chunk);
    }
    res.end();
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;
  const win = new BrowserWindow({ show: false });
  const contents = win.webContents;
  await withTimeout(contents.loadURL(`${origin}/page.html`), 'the page');
  const js = (code) => withTimeout(contents.executeJavaScript(code), code.slice(0, 40));
  const waitSeen = async (n) => {
    for (let i = 0; i < 300; i++) {
      if ((await js('window.seen.length')) >= n) return;
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    throw new Error(`the page saw ${await js('JSON.stringify(window.seen)')}`);
  };

  await js(`window.seen = [];
    window.xhr = new XMLHttpRequest();
    xhr.open('GET', '/body');
    xhr.onprogress = (e) => seen.push(['progress', xhr.readyState, xhr.responseText,
      e.loaded, e.total, e.lengthComputable]);
    xhr.onload = () => seen.push(['load', xhr.readyState, xhr.responseText]);
    xhr.send(); 1`);
  for (let i = 1; i <= 3; i++) {
    while (!release) await new Promise((resolve) => setTimeout(resolve, 10));
    const go = release;
    release = null;
    go();
    await waitSeen(i);
  }
  await waitSeen(4);
  assert.deepStrictEqual(await js('window.seen'), [
    ['progress', 3, 'aaaaa', 5, 15, true],
    ['progress', 3, 'aaaaabbbbb', 10, 15, true],
    ['progress', 3, 'aaaaabbbbbccccc', 15, 15, true],
    ['load', 4, 'aaaaabbbbbccccc'],
  ]);

  // Releases the server's chunks one by one, each once the page has seen
  // what `seenAfter` says it should by then.
  const feed = async (seenAfter) => {
    for (let i = 0; i < 3; i++) {
      while (!release) await new Promise((resolve) => setTimeout(resolve, 10));
      const go = release;
      release = null;
      go();
      if (seenAfter) await waitSeen(seenAfter[i]);
    }
  };

  // The fetch resolves with the head; each chunk reaches the reader alone.
  await js(`window.seen = [];
    fetch('/body').then(async (r) => {
      seen.push('status ' + r.status);
      const reader = r.body.getReader();
      for (;;) {
        const { value, done } = await reader.read();
        if (done) break;
        seen.push(new TextDecoder().decode(value));
      }
      seen.push('end');
    }); 1`);
  await waitSeen(1);
  await feed([2, 3, 4]);
  await waitSeen(5);
  assert.deepStrictEqual(await js('window.seen'), ['status 200', 'aaaaa', 'bbbbb', 'ccccc', 'end']);

  // text() and cache.put of a response still arriving take all of it.
  await js(`window.seen = [];
    (async () => {
      const cache = await caches.open('streamed');
      const r = await fetch('/body');
      const copy = r.clone();
      seen.push('status ' + r.status);
      await cache.put('/kept', r);
      seen.push('text ' + await copy.text());
      seen.push('cached ' + await (await cache.match('/kept')).text());
    })().catch((e) => seen.push('error ' + e)); 1`);
  await waitSeen(1);
  await feed(null);
  await waitSeen(3);
  assert.deepStrictEqual(await js('window.seen'),
    ['status 200', 'text aaaaabbbbbccccc', 'cached aaaaabbbbbccccc']);

  win.destroy();
  server.close();
});
