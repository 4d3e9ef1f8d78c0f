'use strict';

// An extension's content scripts change a page at document start, end and
// idle (with its style sheet and messages), its background page answers
// their messages, and its storage outlives a reload of the extension.
const assert = require('node:assert');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { BrowserWindow, session, webContents } = require('kestrune');
const { runWhenReady, waitFor, withTimeout } = require('../support/gui');
const { expectPixels } = require('../support/pixels');

const kPage = `<!DOCTYPE html><html><head><style>body { margin: 0; background: white; }</style>
<script>window.pageGlobal = 'page'; window.pageSawChrome = typeof chrome;</script></head>
<body><div id="box">box</div></body></html>`;

function startServer() {
  const server = http.createServer((request, response) => {
    response.writeHead(200, { 'Content-Type': 'text/html' });
    response.end(kPage);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function backgroundOf(extension) {
  return webContents.getAllWebContents().find(
    (contents) => contents.getURL().startsWith(extension.url));
}

async function storedStarts(extension) {
  let starts;
  await waitFor(async () => {
    const background = backgroundOf(extension);
    if (!background) return false;
    starts = await background.executeJavaScript(
      "chrome.storage.local.get('starts').then((items) => items.starts)");
    return starts !== undefined;
  }, 'the background page\'s count');
  return starts;
}

runWhenReady(async () => {
  const server = await startServer();
  const base = `http://127.0.0.1:${server.address().port}`;
  const ses = session.defaultSession;
  const extension = await withTimeout(ses.loadExtension(path.join(__dirname, 'marker')), 'load');
  assert.strictEqual(extension.name, 'Marker');
  assert.strictEqual(await storedStarts(extension), 1);
  await waitFor(async () => (await backgroundOf(extension).executeJavaScript(
    'JSON.stringify(globalThis.installedDetails)')) === '{"reason":"install"}', 'onInstalled');

  const win = new BrowserWindow({ width: 400, height: 300, show: true });
  try {
    await withTimeout(win.loadURL(`${base}/page.html`), 'page');
    const read = () => win.webContents.executeJavaScript(`({
      start: document.documentElement.dataset.start,
      idle: document.documentElement.dataset.idle,
      reply: document.documentElement.dataset.reply,
      pageGlobal: document.documentElement.dataset.pageGlobal,
      text: document.getElementById('box').textContent,
      background: getComputedStyle(document.getElementById('box')).backgroundColor,
      pageSawChrome: window.pageSawChrome,
      chromeInPage: typeof chrome === 'undefined' ? 'none' : typeof chrome.runtime,
      contentGlobal: typeof window.contentScriptGlobal,
    })`);
    let seen;
    await waitFor(async () => (seen = await read()).reply !== undefined, 'the reply');
    assert.deepStrictEqual(seen, {
      start: 'true',
      idle: 'complete',
      reply: `pong from ${win.webContents.id} at /page.html`,
      // The content script's world sees the page's DOM, not its globals.
      pageGlobal: 'undefined',
      text: 'Hello page',
      background: 'rgb(0, 128, 0)',
      pageSawChrome: 'undefined',
      chromeInPage: 'none',
      contentGlobal: 'undefined',
    });
    // The background page reaches the content scripts of the tab.
    const ask = (tabId, message) => backgroundOf(extension).executeJavaScript(
      `chrome.tabs.sendMessage(${tabId}, ${JSON.stringify(message)}).then(
        (value) => ({ value }), (error) => ({ error: error.message }))`);
    assert.deepStrictEqual(await ask(win.webContents.id, { kind: 'read' }),
      { value: { text: 'Hello page', from: extension.id } });
    assert.deepStrictEqual(await ask(win.webContents.id, { kind: 'later' }),
      { value: { later: true } });
    assert.deepStrictEqual(await ask(backgroundOf(extension).id, { kind: 'read' }),
      { error: 'Could not establish connection. Receiving end does not exist.' });

    // Ports both ways: the content script's to the background page, and
    // the background page's to the tab.
    await waitFor(async () => (await win.webContents.executeJavaScript(
      'document.documentElement.dataset.portEcho')) !== undefined, 'the port echo');
    assert.deepStrictEqual(JSON.parse(await win.webContents.executeJavaScript(
      'document.documentElement.dataset.portEcho')),
    { echo: 'ping', name: 'from-page', tab: win.webContents.id });
    assert.deepStrictEqual(await backgroundOf(extension).executeJavaScript(`new Promise((resolve) => {
      const port = chrome.tabs.connect(${win.webContents.id}, { name: 'chan' });
      const got = [];
      port.onMessage.addListener((message) => got.push(message));
      port.onDisconnect.addListener(() => resolve(got));
      port.postMessage({ n: 21 });
    })`), [{ doubled: 42, name: 'chan' }]);
    assert.strictEqual(await backgroundOf(extension).executeJavaScript(`new Promise((resolve) => {
      const port = chrome.tabs.connect(${backgroundOf(extension).id});
      port.onDisconnect.addListener(() => resolve(chrome.runtime.lastError.message));
    })`), 'Could not establish connection. Receiving end does not exist.');

    // Storage changes reach the extension's content scripts (and its pages).
    assert.strictEqual(await backgroundOf(extension).executeJavaScript(`new Promise((resolve) => {
      chrome.storage.local.onChanged.addListener((changes) => resolve(JSON.stringify(changes)));
      chrome.storage.local.set({ color: 'blue', starts: 1 });
    })`), JSON.stringify({ color: { newValue: 'blue' } }));
    await waitFor(async () => (await win.webContents.executeJavaScript(
      'document.documentElement.dataset.changed')) !== undefined, 'the change event');
    assert.deepStrictEqual(JSON.parse(await win.webContents.executeJavaScript(
      'document.documentElement.dataset.changed')), [{ color: { newValue: 'blue' } }, 'local']);
    await backgroundOf(extension).executeJavaScript("chrome.storage.local.remove('color')");

    // The box the style sheet paints green, the page white around it.
    await expectPixels(win, 'content-script-page', [[100, 50], [300, 200]],
      [[0, 128, 0], [255, 255, 255]]);

    // Excluded pages get nothing.
    await withTimeout(win.loadURL(`${base}/skip.html`), 'skipped page');
    assert.deepStrictEqual(await read().then(({ start, text, background }) =>
      ({ start, text, background })),
    { start: undefined, text: 'box', background: 'rgba(0, 0, 0, 0)' });
  } finally {
    win.destroy();
  }

  // Storage survives the extension's reload, and lives in the session's
  // directory.
  ses.removeExtension(extension.id);
  const again = await withTimeout(ses.loadExtension(path.join(__dirname, 'marker')), 'reload');
  assert.strictEqual(again.id, extension.id);
  await waitFor(async () => (await storedStarts(again)) === 2, 'the second start counted');
  const file = path.join(ses.getStoragePath(), 'Local Extension Settings', `${again.id}.json`);
  assert.deepStrictEqual(JSON.parse(fs.readFileSync(file, 'utf8')), { starts: 2 });
  // Removing the extension ends its background page.
  ses.removeExtension(again.id);
  assert.strictEqual(backgroundOf(again), undefined);
  server.close();
});
