'use strict';

// A manifest v3 extension's background is a service worker: it is
// registered and started when the extension loads, gets runtime messages
// and ports from content scripts, calls the storage, tabs and scripting
// functions, hears its events, starts again for a message after its
// renderer went, and stops when the extension goes.
const assert = require('node:assert');
const http = require('node:http');
const path = require('node:path');
const { BrowserWindow, session, webContents } = require('kestrune');
const { nextEvent, runWhenReady, waitFor, withTimeout } = require('../support/gui');

function startServer() {
  const server = http.createServer((request, response) => {
    response.writeHead(200, { 'Content-Type': 'text/html' });
    response.end('<!DOCTYPE html><title>Served</title><body>page</body>');
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function workersOf(ses, extension) {
  return Object.values(ses.serviceWorkers.getAllRunning())
    .filter((info) => info.scriptUrl.startsWith(extension.url));
}

runWhenReady(async () => {
  const server = await startServer();
  const base = `http://127.0.0.1:${server.address().port}`;
  const ses = session.defaultSession;
  const extension = await withTimeout(ses.loadExtension(path.join(__dirname, 'worker')), 'load');
  await waitFor(() => workersOf(ses, extension).length === 1, 'the running worker');
  assert.strictEqual(workersOf(ses, extension)[0].scriptUrl, `${extension.url}background.js`);
  assert.strictEqual(workersOf(ses, extension)[0].scope, extension.url);

  const win = new BrowserWindow({ width: 400, height: 300, show: false });
  const tab = win.webContents;
  try {
    await withTimeout(win.loadURL(`${base}/page.html`), 'page');
    await waitFor(async () => (await tab.executeJavaScript(
      'document.documentElement.dataset.ready')) === 'yes', 'the content script');
    let key = 0;
    const ask = async (question) => {
      const name = `answer${++key}`;
      await tab.executeJavaScript(`document.documentElement.dataset.question =
        ${JSON.stringify(JSON.stringify({ ...question, key: name }))};
        document.dispatchEvent(new Event('ask'));`);
      let answer;
      await waitFor(async () => (answer = await tab.executeJavaScript(
        `document.documentElement.dataset.${name}`)) !== undefined, `the answer to ${name}`);
      return JSON.parse(answer);
    };

    // The worker answers with what it is and who asked; its imported
    // script ran, and it has no i18n (not offered to workers).
    assert.deepStrictEqual(await ask({ message: { kind: 'hello' } }), {
      reply: { kind: 'worker', helper: true, tab: tab.id, url: `${base}/page.html`,
        api: 'undefined' },
    });
    // Its listeners may answer later, from its API calls.
    assert.deepStrictEqual(await ask({ message: { kind: 'tabs' } }),
      { reply: [`${base}/page.html`] });
    assert.deepStrictEqual(await ask({ message: { kind: 'inject' } }), { reply: ['Served'] });
    assert.strictEqual(await tab.executeJavaScript('document.body.dataset.injected'),
      'from-worker');
    assert.deepStrictEqual(await ask({ message: { kind: 'fail' } }),
      { reply: 'No such tab' });
    // A message no listener takes is answered with nothing.
    assert.deepStrictEqual(await ask({ message: { kind: 'nobody' } }), {});
    // Ports reach the worker.
    assert.deepStrictEqual(await ask({ connect: true, message: 'hi' }),
      { reply: { echo: 'hi', name: 'chan', kind: 'worker' } });
    // Its onInstalled listener ran in the worker and stored what it saw,
    // and storage and tab events reach it.
    assert.deepStrictEqual(await ask({ storage: true }), {
      reply: { installed: { reason: 'install' }, kind: 'worker', pong: 42, completed: tab.id },
    });

    // A worker whose renderer went is started again by the next message.
    const host = webContents.getAllWebContents().find(
      (contents) => contents.getURL().startsWith(extension.url));
    const gone = nextEvent(host, 'render-process-gone');
    host.forcefullyCrashRenderer();
    await withTimeout(gone, 'the worker\'s renderer ending');
    await waitFor(() => workersOf(ses, extension).length === 0, 'the stopped worker');
    assert.deepStrictEqual(await ask({ message: { kind: 'hello' } }), {
      reply: { kind: 'worker', helper: true, tab: tab.id, url: `${base}/page.html`,
        api: 'undefined' },
    });
    assert.strictEqual(workersOf(ses, extension).length, 1);
  } finally {
    win.destroy();
  }

  // Removing the extension stops its worker.
  ses.removeExtension(extension.id);
  await waitFor(() => workersOf(ses, extension).length === 0, 'the stopped worker');
  server.close();
});
