'use strict';

// With enablePreferredSizeMode a page reports the size its document would
// like whenever it changes ("preferred-size-changed"); without it, never.
// Main-frame commits report their history entry with
// "navigation-entry-committed": URL, same-document and replaced flags.
const assert = require('node:assert');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { BrowserWindow } = require('kestrune');
const { sleep, waitFor, withTimeout, runWhenReady } = require('../support/gui');

const file = (name) => path.join(__dirname, 'pages', name);

runWhenReady(async () => {
  const win = new BrowserWindow({ show: false, width: 400, height: 300, useContentSize: true,
    webPreferences: { enablePreferredSizeMode: true } });
  const contents = win.webContents;
  const sizes = [];
  contents.on('preferred-size-changed', (event, size) => sizes.push(size));
  await withTimeout(contents.loadFile(file('grow.html')), 'the page');
  await waitFor(() => sizes.some((s) => s.height === 700), 'the first preferred size');
  assert.strictEqual(sizes[sizes.length - 1].width, 400);

  // The document grows, then gets wider than the view.
  await contents.executeJavaScript('document.getElementById("box").style.height = "900px"');
  await waitFor(() => sizes[sizes.length - 1].height === 900, 'the taller size');
  await contents.executeJavaScript('document.getElementById("box").style.width = "650px"');
  await waitFor(() => sizes[sizes.length - 1].width === 650, 'the wider size');
  // Nothing changes: nothing is told.
  const told = sizes.length;
  await contents.executeJavaScript('document.body.title = "x"');
  await sleep(300);
  assert.strictEqual(sizes.length, told);

  // A page without the mode says nothing.
  const quiet = new BrowserWindow({ show: false, width: 400, height: 300 });
  let heard = 0;
  quiet.webContents.on('preferred-size-changed', () => heard++);
  await withTimeout(quiet.loadFile(file('grow.html')), 'the quiet page');
  await quiet.webContents.executeJavaScript(
    'document.getElementById("box").style.height = "1200px"');
  await sleep(300);
  assert.strictEqual(heard, 0);
  quiet.destroy();

  // History entries.
  const entries = [];
  contents.on('navigation-entry-committed', (event, ...args) => entries.push(args));
  const first = pathToFileURL(file('entries.html')).href;
  await withTimeout(contents.loadFile(file('entries.html')), 'the first entry');
  await withTimeout(contents.executeJavaScript('location.hash = "part"; 1'), 'a fragment');
  await waitFor(() => entries.length === 2, 'the fragment entry');
  await withTimeout(contents.executeJavaScript(
    'history.replaceState(null, "", "#other"); 1'), 'a replaced entry');
  await waitFor(() => entries.length === 3, 'the replaced entry');
  assert.deepStrictEqual(entries, [
    [first, false, false],
    [`${first}#part`, true, false],
    [`${first}#other`, true, true],
  ]);
  win.destroy();
});
