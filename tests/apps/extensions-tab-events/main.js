'use strict';

// Extensions hear of tabs: created, updated (loading, its URL and title,
// complete), activated with their window and removed. Extensions without
// the tabs permission (or the page's host) get no URL or title.
const assert = require('node:assert');
const http = require('node:http');
const path = require('node:path');
const { BrowserWindow, session, webContents } = require('kestrune');
const { runWhenReady, waitFor, withTimeout } = require('../support/gui');

function startServer() {
  const server = http.createServer((request, response) => {
    response.writeHead(200, { 'Content-Type': 'text/html' });
    response.end('<!DOCTYPE html><title>First</title><p>page</p>');
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function backgroundOf(extension) {
  return webContents.getAllWebContents().find(
    (contents) => contents.getURL().startsWith(extension.url));
}

async function logOf(extension, tabId) {
  const log = await backgroundOf(extension).executeJavaScript('window.log');
  return log.filter((entry) => (entry[0] === 'onCreated' ? entry[1].id
    : entry[0] === 'onActivated' ? entry[1].tabId : entry[1]) === tabId);
}

runWhenReady(async () => {
  const server = await startServer();
  const url = `http://127.0.0.1:${server.address().port}/page.html`;
  const ses = session.defaultSession;
  const watcher = await withTimeout(ses.loadExtension(path.join(__dirname, 'watcher')), 'watcher');
  const blind = await withTimeout(ses.loadExtension(path.join(__dirname, 'blind')), 'blind');
  for (const extension of [watcher, blind]) {
    await waitFor(async () => backgroundOf(extension) &&
      (await backgroundOf(extension).executeJavaScript('Array.isArray(window.log)')), 'background');
  }
  // The pages extensions keep in the background are no tabs.
  assert.deepStrictEqual(await backgroundOf(watcher).executeJavaScript('window.log'), []);

  const win = new BrowserWindow({ width: 300, height: 200, show: false });
  const tabId = win.webContents.id;
  await withTimeout(win.loadURL(url), 'page');
  const complete = (log) => log.some((entry) => entry[0] === 'onUpdated' &&
    entry[2].status === 'complete');
  await waitFor(async () => complete(await logOf(watcher, tabId)) &&
    complete(await logOf(blind, tabId)), 'the completed load');

  const watched = await logOf(watcher, tabId);
  assert.strictEqual(watched[0][0], 'onCreated');
  assert.strictEqual(watched[0][1].id, tabId);
  const changes = watched.filter((entry) => entry[0] === 'onUpdated').map((entry) => entry[2]);
  assert.deepStrictEqual(changes.filter((change) => change.url), [{ url }]);
  assert.deepStrictEqual(changes.filter((change) => change.title), [{ title: 'First' }]);
  assert.deepStrictEqual(changes.filter((change) => change.status).at(-1), { status: 'complete' });
  assert.ok(changes.some((change) => change.status === 'loading'));
  // The tab as it is after the change comes along.
  const last = watched.filter((entry) => entry[0] === 'onUpdated').at(-1);
  assert.strictEqual(last[3].id, tabId);
  assert.strictEqual(last[3].url, url);
  assert.strictEqual(last[3].title, 'First');

  const unseen = await logOf(blind, tabId);
  assert.strictEqual(unseen[0][0], 'onCreated');
  assert.strictEqual(unseen[0][1].url, undefined);
  const blindChanges = unseen.filter((entry) => entry[0] === 'onUpdated');
  assert.ok(blindChanges.length > 0);
  for (const [, , change, tab] of blindChanges) {
    assert.deepStrictEqual(Object.keys(change), ['status']);
    assert.strictEqual(tab.url, undefined);
    assert.strictEqual(tab.title, undefined);
  }

  // Its window coming to the front activates the tab.
  win.show();
  win.focus();
  await waitFor(async () => (await logOf(watcher, tabId)).some(
    (entry) => entry[0] === 'onActivated'), 'the activation');
  assert.deepStrictEqual((await logOf(watcher, tabId)).find(
    (entry) => entry[0] === 'onActivated'), ['onActivated', { tabId, windowId: 0 }]);

  win.destroy();
  for (const extension of [watcher, blind]) {
    await waitFor(async () => (await logOf(extension, tabId)).some(
      (entry) => entry[0] === 'onRemoved'), 'the removal');
    assert.deepStrictEqual((await logOf(extension, tabId)).at(-1),
      ['onRemoved', tabId, { windowId: 0, isWindowClosing: false }]);
  }
  server.close();
});
