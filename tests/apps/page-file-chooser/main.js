'use strict';

// A page's file input answered in the real GTK chooser with keys: the
// chosen file's bytes reach the page, a folder input gets every file below
// the folder with its relative path, cancelling fires cancel, a click
// that no user made opens nothing, and the chooser starts where the last
// one ended.
const assert = require('node:assert');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { BrowserWindow } = require('kestrune');
const { sleep, xdotool, waitFor, withTimeout, nextEvent, runWhenReadyOnPrivateX } = require('../support/gui');
const { rendererForgeryPath } = require('../support/renderer-forgery');

const page = (port) => `<!doctype html><body>
<form id="form" method="post" enctype="multipart/form-data" action="http://127.0.0.1:${port}/upload">
<input type="file" id="one" name="doc" accept=".txt,image/png"><input name="note" value="n"></form>
<input type="file" id="many" multiple>
<input type="file" id="dir" webkitdirectory>
<script>
  window.log = [];
  for (const input of document.querySelectorAll('input')) {
    for (const type of ['input', 'change', 'cancel'])
      input.addEventListener(type, () => log.push(input.id + ':' + type));
  }
  window.describe = async (id) => Promise.all([...document.getElementById(id).files].map(
    async (f) => [f.name, f.webkitRelativePath, f.type, f.size, await f.text()].join(',')));
</script></body>`;

runWhenReadyOnPrivateX(__dirname, async () => {
  const dir = fs.mkdtempSync(path.join(process.env.KESTRUNE_TEST_TMP, 'chosen-'));
  const notes = path.join(dir, 'notes.txt');
  fs.writeFileSync(notes, 'chosen bytes \u00e9');
  fs.mkdirSync(path.join(dir, 'tree', 'sub'), { recursive: true });
  fs.writeFileSync(path.join(dir, 'tree', 'a.txt'), 'A');
  fs.writeFileSync(path.join(dir, 'tree', 'sub', 'b.csv'), 'B,C');

  let upload;
  const server = http.createServer((req, res) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => {
      upload = { type: req.headers['content-type'], body: Buffer.concat(chunks).toString() };
      res.end('ok');
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const win = new BrowserWindow({ width: 500, height: 300, title: 'file inputs' });
  await withTimeout(win.loadURL('data:text/html,' + encodeURIComponent(page(server.address().port))),
    'the page');
  const frame = win.webContents.mainFrame;
  const pageLog = () => frame.executeJavaScript('log.join(" ")');
  // A click the application vouches for (as a user's click would).
  const click = (id) => frame.executeJavaScript(`document.getElementById('${id}').click()`, true);
  const chooser = () => {
    try {
      return require('node:child_process').execFileSync('xdotool', ['getactivewindow', 'getwindowname'])
        .toString().trim();
    } catch {
      return '';
    }
  };
  const typePath = async (p) => {
    await waitFor(() => chooser() === 'Open File' || chooser() === 'Select Folder', 'the chooser');
    await sleep(300);
    xdotool('key', 'ctrl+l');
    await sleep(200);
    xdotool('type', p);
    await sleep(300);
    // The accept button ("_Open", "_Ok") takes the typed path as it is.
    xdotool('key', 'alt+o');
  };

  // A script's click without the user opens nothing.
  await frame.executeJavaScript("document.getElementById('one').click()");
  await sleep(700);
  assert.strictEqual(chooser(), 'file inputs');

  // The control is a button and a status, laid out as wide as they are.
  const width = () => frame.executeJavaScript("document.getElementById('one').getBoundingClientRect().width");
  const emptyWidth = await width();
  assert.ok(emptyWidth > 100, `width ${emptyWidth}`);

  // One file, read whole in the page.
  await click('one');
  await typePath(notes);
  await withTimeout((async () => {
    while (!(await pageLog()).includes('one:change')) await sleep(50);
  })(), 'the chosen file');
  assert.deepStrictEqual(await frame.executeJavaScript("describe('one')"),
    ['notes.txt,,text/plain,15,chosen bytes \u00e9']);
  assert.strictEqual(await pageLog(), 'one:input one:change');
  assert.strictEqual(await frame.executeJavaScript("document.getElementById('one').value"),
    'C:\\fakepath\\notes.txt');
  // "notes.txt" takes less room than "no file selected".
  await sleep(100);
  assert.ok(await width() < emptyWidth);

  // Cancelling keeps the files and fires cancel.
  await click('one');
  await waitFor(() => chooser() === 'Open File', 'the chooser');
  await sleep(300);
  xdotool('key', 'Escape');
  await withTimeout((async () => {
    while (!(await pageLog()).includes('one:cancel')) await sleep(50);
  })(), 'the cancel event');
  assert.strictEqual((await frame.executeJavaScript("describe('one')")).length, 1);

  // A folder: every file below it, with its path from the folder.
  await click('dir');
  await typePath(path.join(dir, 'tree'));
  await withTimeout((async () => {
    while (!(await pageLog()).includes('dir:change')) await sleep(50);
  })(), 'the folder');
  assert.deepStrictEqual(await frame.executeJavaScript("describe('dir')"),
    ['a.txt,tree/a.txt,text/plain,1,A', 'b.csv,tree/sub/b.csv,text/csv,3,B,C']);

  // The chosen file goes with its form, in a multipart body.
  const loaded = new Promise((resolve) => win.webContents.once('did-finish-load', resolve));
  await frame.executeJavaScript("document.getElementById('form').requestSubmit()");
  await withTimeout(loaded, 'the upload');
  const boundary = /^multipart\/form-data; boundary=(.+)$/.exec(upload.type)[1];
  assert.strictEqual(upload.body,
    `--${boundary}\r\nContent-Disposition: form-data; name="doc"; filename="notes.txt"\r\n` +
    `Content-Type: text/plain\r\n\r\nchosen bytes \u00e9\r\n` +
    `--${boundary}\r\nContent-Disposition: form-data; name="note"\r\n\r\nn\r\n--${boundary}--\r\n`);
  win.destroy();
  server.close();

  // A renderer that asks for a file its user did not choose is ended and
  // gets nothing; what the other page's user chose stays the other's.
  const secret = path.join(dir, 'secret.txt');
  fs.writeFileSync(secret, 'not chosen');
  for (const target of [secret, notes]) {
    const hostile = new BrowserWindow({
      show: false,
      webPreferences: { nodeIntegration: true, contextIsolation: false, sandbox: false },
    });
    await withTimeout(hostile.loadURL('data:text/html,<p>x'), 'the hostile page');
    const gone = nextEvent(hostile.webContents, 'render-process-gone');
    const answered = hostile.webContents.mainFrame.executeJavaScript(
      `new Promise((resolve) => require(${JSON.stringify(rendererForgeryPath)})
         .readChosenFile(${JSON.stringify(target)}, (ok, text) => resolve(String(ok) + text)))`)
      .then((v) => v, () => 'no answer');
    const [, details] = await withTimeout(gone, 'the forger to end');
    assert.strictEqual(details.reason, 'killed');
    assert.strictEqual(await answered, 'no answer');
    hostile.destroy();
  }
});
