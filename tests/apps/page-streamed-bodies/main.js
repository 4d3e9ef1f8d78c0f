'use strict';

// A response body that a loopback server sends in chunks with pauses
// reaches the page as it comes: XMLHttpRequest is in readyState 3 with the
// partial responseText and fires progress while the load goes on.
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
  win.destroy();
  server.close();
});
