'use strict';

// loadURL of a data: URL with baseURLForDataURL: the document is shown as
// if it came from the base URL (its location, base for relative URLs,
// origin), its relative style sheet and script load from there. Without
// a base the document's origin is opaque, as for any data: document.
const assert = require('node:assert');
const http = require('node:http');
const { webContents } = require('kestrune');
const { runWhenReady, withTimeout } = require('../support/gui');

const page = '<!doctype html><link rel="stylesheet" href="style.css">' +
  '<script src="script.js"></script><a id="link" href="other.html?x=1">other</a>';
const dataURL = `data:text/html,${encodeURIComponent(page)}`;

runWhenReady(async () => {
  const requests = [];
  const server = http.createServer((req, res) => {
    requests.push(req.url);
    const bodies = {
      '/dir/style.css': ['text/css', 'body { background-color: rgb(0, 128, 0) }'],
      '/dir/script.js': ['text/javascript', 'window.fromScript = location.href;'],
    };
    const [type, body] = bodies[req.url] || ['text/plain', 'none'];
    res.writeHead(bodies[req.url] ? 200 : 404, { 'Content-Type': type });
    res.end(body);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;
  const base = `${origin}/dir/`;
  const contents = webContents.create({});
  try {
    await withTimeout(contents.loadURL(dataURL, { baseURLForDataURL: base }), 'the data page');
    const seen = await contents.executeJavaScript(`[location.href, document.baseURI,
      location.origin, document.getElementById('link').href, window.fromScript,
      getComputedStyle(document.body).backgroundColor]`);
    assert.deepStrictEqual(seen, [base, base, origin, `${base}other.html?x=1`, base,
      'rgb(0, 128, 0)']);
    assert.deepStrictEqual(requests.sort(), ['/dir/script.js', '/dir/style.css']);
    // The contents name the document by its URL, as the page does.
    assert.strictEqual(contents.getURL(), base);
    // The document is of the base's origin: its storage, and same-origin
    // requests to it.
    assert.strictEqual(await contents.executeJavaScript(
      'localStorage.setItem("k", "v"); localStorage.getItem("k")'), 'v');
    assert.strictEqual(await contents.executeJavaScript(
      'fetch("script.js").then((r) => r.text())'), 'window.fromScript = location.href;');

    // The same data: URL without a base: an opaque origin, nothing
    // relative loads.
    requests.length = 0;
    await withTimeout(contents.loadURL(dataURL), 'the plain data page');
    assert.deepStrictEqual(await contents.executeJavaScript(
      '[location.origin, location.href === document.baseURI, window.fromScript]'),
    ['null', true, undefined]);
    assert.deepStrictEqual(requests, []);
  } finally {
    contents.destroy();
    server.close();
  }
});
