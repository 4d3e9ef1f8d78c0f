'use strict';

// blob: URLs as documents: in an iframe, as the page's new location and in
// a window it opens, each of its creator's origin; another origin's blob,
// a revoked one and a forged one never become a document.
const assert = require('node:assert');
const http = require('node:http');
const { app, BrowserWindow } = require('kestrune');
const { runWhenReady, withTimeout, nextEvent } = require('../support/gui');
const { rendererForgeryPath } = require('../support/renderer-forgery');

function serve() {
  const server = http.createServer((req, res) => {
    res.writeHead(200, { 'content-type': 'text/html' });
    res.end('<!doctype html><title>start</title><p>start</p>');
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    resolve({ server, url: `http://127.0.0.1:${server.address().port}/` });
  }));
}

async function open(url, webPreferences = {}) {
  const win = new BrowserWindow({ show: false, webPreferences });
  await win.loadURL(url);
  return { win, run: (code) => runIn(win.webContents, code) };
}

function runIn(contents, code) {
  return withTimeout(contents.mainFrame.executeJavaScript(
    `(async () => { ${code} })().then((v) => v, (e) => 'rejected ' + e.name + ': ' + e.message)`), code);
}

const makeBlob = (markup, type = 'text/html') =>
  `URL.createObjectURL(new Blob([${JSON.stringify(markup)}], { type: ${JSON.stringify(type)} }))`;

runWhenReady(async () => {
  const a = await serve();
  const b = await serve();
  const origin = a.url.slice(0, -1);
  const page = await open(a.url);

  // In an iframe: the blob's markup, the creator's origin, reachable by
  // its parent as a same-origin document.
  assert.deepStrictEqual(await page.run(`
    const f = document.createElement('iframe');
    f.src = ${makeBlob('<title>framed</title><p id=p>in a blob</p><script>window.seen = origin<\/script>')};
    document.body.append(f);
    await new Promise((r) => { f.onload = r; });
    const d = f.contentDocument;
    return [d.title, d.getElementById('p').textContent, f.contentWindow.seen, f.contentWindow.location.protocol];`),
  ['framed', 'in a blob', origin, 'blob:']);

  // A text blob shows as text.
  assert.strictEqual(await page.run(`
    const f = document.createElement('iframe');
    f.src = ${makeBlob('<b>not markup</b>', 'text/plain')};
    document.body.append(f);
    await new Promise((r) => { f.onload = r; });
    return f.contentDocument.body.textContent;`), '<b>not markup</b>');

  // In a window the page opens (another renderer).
  const created = nextEvent(app, 'web-contents-created');
  assert.strictEqual(await page.run(`return String(!!window.open(${makeBlob('<title>opened</title><p>o</p><script>document.title += " " + origin<\/script>')}))`), 'true');
  const [, child] = await withTimeout(created, 'the opened window');
  await withTimeout(nextEvent(child, 'did-finish-load'), 'the opened blob loading');
  assert.ok(child.getURL().startsWith(`blob:${origin}/`), child.getURL());
  assert.strictEqual(await runIn(child, 'return document.title'), `opened ${origin}`);

  // Another origin's blob and a revoked one: no document, the page stays.
  const other = await open(b.url);
  const foreign = await other.run(`return ${makeBlob('<title>foreign</title>')}`);
  const revoked = await page.run(`const u = ${makeBlob('<title>revoked</title>')}; URL.revokeObjectURL(u); return u;`);
  for (const [what, url] of [['another origin', foreign], ['revoked', revoked]]) {
    assert.strictEqual(await page.run(`
      const f = document.createElement('iframe');
      f.src = ${JSON.stringify(url)};
      document.body.append(f);
      await new Promise((r) => { f.onload = r; });
      let title;
      try { title = f.contentDocument.title; } catch (e) { title = e.name; }
      f.remove();
      return title !== 'foreign' && title !== 'revoked';`), true, `${what} in a frame`);
    const failed = nextEvent(page.win.webContents, 'did-fail-load');
    page.run(`location.href = ${JSON.stringify(url)}; return 1`).catch(() => {});
    const [, code] = await withTimeout(failed, `${what} as the location`);
    assert.strictEqual(code, -6, what);
    assert.strictEqual(await page.run('return document.title'), 'start', what);
  }

  // The page's new location.
  await page.run(`location.href = ${makeBlob('<title>moved</title><script>document.title += " " + origin<\/script>')}; return 1`).catch(() => {});
  await withTimeout(nextEvent(page.win.webContents, 'did-finish-load'), 'the blob as the location');
  assert.strictEqual(await page.run('return document.title'), `moved ${origin}`);

  // A renderer that sends another origin's blob URL with bytes is ended.
  const liar = await open(a.url, { nodeIntegration: true, contextIsolation: false, sandbox: false });
  const gone = nextEvent(liar.win.webContents, 'render-process-gone');
  liar.win.webContents.mainFrame.executeJavaScript(
    `require(${JSON.stringify(rendererForgeryPath)}).forgeBlobNavigation(${JSON.stringify(foreign)}); 1`).catch(() => {});
  const [, details] = await withTimeout(gone, 'the lying renderer ending');
  assert.strictEqual(details.reason, 'killed');

  for (const w of [page.win, other.win, liar.win]) w.destroy();
  child.close();
  a.server.close();
  b.server.close();
});
