'use strict';

// An extension's pages (a tab of the extension, a popup window) run in the
// renderer of its background page and reach that page's window with
// chrome.extension.getBackgroundPage() and chrome.runtime.getBackgroundPage():
// its globals and functions, shared by every page of the extension. A page
// whose preferences set up another kind of renderer (Node) stays apart and
// gets null; other extensions' pages and web pages of the session stay in
// renderers of their own.
const assert = require('node:assert');
const http = require('node:http');
const path = require('node:path');
const { BrowserWindow, session, webContents } = require('kestrune');
const { runWhenReady, waitFor, withTimeout } = require('../support/gui');

runWhenReady(async () => {
  const server = http.createServer((request, response) => {
    response.writeHead(200, { 'Content-Type': 'text/html' });
    response.end('<!DOCTYPE html><p>web page</p>');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const ses = session.defaultSession;
  const extension = await withTimeout(ses.loadExtension(path.join(__dirname, 'with-background')), 'the extension');
  const backgroundURL = `${extension.url}_generated_background_page.html`;
  let background;
  await waitFor(() => {
    background = webContents.getAllWebContents().find((contents) => contents.getURL() === backgroundURL);
    return background && !background.isLoading();
  }, 'the background page');
  const backgroundPid = background.getOSProcessId();

  // A tab of the extension and a window showing one of its pages.
  const tab = webContents.create({ session: ses });
  await withTimeout(tab.loadURL(`${extension.url}page.html`), 'the extension tab');
  const popup = new BrowserWindow({ show: false, webPreferences: { session: ses } });
  await withTimeout(popup.loadURL(`${extension.url}page.html`), 'the extension window');

  for (const [what, contents] of [['tab', tab], ['window', popup.webContents]]) {
    assert.strictEqual(contents.getOSProcessId(), backgroundPid, `the ${what} runs with the background page`);
    assert.deepStrictEqual(await contents.executeJavaScript(`(() => {
      const page = chrome.extension.getBackgroundPage();
      return { counter: page.counter += 1, said: page.visit(${JSON.stringify(what)}),
               title: page.document.title, url: page.location.href, notItself: page !== window };
    })()`), { counter: what === 'tab' ? 8 : 9, said: `/_generated_background_page.html saw ${what}`,
      title: '', url: backgroundURL, notItself: true }, what);
  }
  // The same window through runtime's callback and promise forms, with
  // what both pages changed in it.
  assert.deepStrictEqual(await tab.executeJavaScript(`new Promise((resolve) => {
    chrome.runtime.getBackgroundPage((page) => {
      chrome.runtime.getBackgroundPage().then((again) => resolve({
        same: page === again && page === chrome.extension.getBackgroundPage(),
        visits: page.visits.slice(), counter: page.counter }));
    });
  })`), { same: true, visits: ['tab', 'window'], counter: 9 });
  assert.deepStrictEqual(await background.executeJavaScript('[counter, visits.length]'), [9, 2]);

  // A page with Node runs in a renderer of its own: no background window.
  const nodePage = new BrowserWindow({ show: false,
    webPreferences: { session: ses, nodeIntegration: true, contextIsolation: false } });
  await withTimeout(nodePage.loadURL(`${extension.url}page.html`), 'the extension page with Node');
  assert.notStrictEqual(nodePage.webContents.getOSProcessId(), backgroundPid);
  assert.strictEqual(await nodePage.webContents.executeJavaScript('chrome.extension.getBackgroundPage()'), null);

  // Another extension's page runs apart, and has no background page.
  const otherExtension = await withTimeout(ses.loadExtension(path.join(__dirname, 'without-background')),
    'the other extension');
  const otherPage = webContents.create({ session: ses });
  await withTimeout(otherPage.loadURL(`${otherExtension.url}page.html`), 'the other extension\'s page');
  assert.notStrictEqual(otherPage.getOSProcessId(), backgroundPid, 'another extension, another renderer');
  assert.strictEqual(await otherPage.executeJavaScript('chrome.extension.getBackgroundPage()'), null);
  otherPage.destroy();

  // The same extension in another session: that session's renderer and
  // background page, never this one's.
  const elsewhere = session.fromPartition('persist:elsewhere');
  const copy = await withTimeout(elsewhere.loadExtension(path.join(__dirname, 'with-background')),
    'the extension in another session');
  assert.strictEqual(copy.id, extension.id);
  const otherSessionPage = webContents.create({ session: elsewhere });
  await withTimeout(otherSessionPage.loadURL(`${copy.url}page.html`), 'the page in another session');
  assert.notStrictEqual(otherSessionPage.getOSProcessId(), backgroundPid, 'another session, another renderer');
  await waitFor(() => otherSessionPage.executeJavaScript(
    'chrome.extension.getBackgroundPage() !== null && chrome.extension.getBackgroundPage().counter === 7'),
  'the other session\'s own background page');
  otherSessionPage.destroy();

  // A web page of the same session is no extension page.
  const web = webContents.create({ session: ses });
  await withTimeout(web.loadURL(`http://127.0.0.1:${server.address().port}/`), 'the web page');
  assert.notStrictEqual(web.getOSProcessId(), backgroundPid);

  // The tab going leaves the background page and the window working.
  tab.destroy();
  assert.strictEqual(await popup.webContents.executeJavaScript('chrome.extension.getBackgroundPage().counter'), 9);
  assert.strictEqual(background.getOSProcessId(), backgroundPid);

  web.destroy();
  nodePage.destroy();
  popup.destroy();
  server.close();
});
