'use strict';

// Documents of a session without extensions skip the extensions layer at
// their start; once an extension is loaded, documents that come after
// (in the renderer that was running all along, frames included) get its
// content scripts, and once it is removed they no longer do.
const assert = require('node:assert');
const http = require('node:http');
const path = require('node:path');
const { BrowserWindow, session } = require('kestrune');
const { runWhenReady, withTimeout } = require('../support/gui');

runWhenReady(async () => {
  const server = http.createServer((request, response) => {
    response.writeHead(200, { 'Content-Type': 'text/html' });
    response.end(request.url.startsWith('/inner')
      ? '<p>inner</p>'
      : '<title>page</title><iframe src="/inner.html"></iframe>');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const base = `http://127.0.0.1:${server.address().port}`;
  const ses = session.defaultSession;
  const win = new BrowserWindow({ show: false });
  const contents = win.webContents;
  const marks = () => contents.executeJavaScript(`[document.documentElement.dataset.late || '',
    document.querySelector('iframe').contentDocument.documentElement.dataset.late || '']`);

  await withTimeout(win.loadURL(`${base}/one.html`), 'first page');
  const pid = contents.getOSProcessId();
  assert.deepStrictEqual(await marks(), ['', '']);

  const extension = await withTimeout(ses.loadExtension(path.join(__dirname, 'late')), 'load');
  // The document that was there before the load keeps to itself.
  assert.deepStrictEqual(await marks(), ['', '']);
  await withTimeout(win.loadURL(`${base}/two.html`), 'page after the load');
  assert.strictEqual(contents.getOSProcessId(), pid);
  assert.deepStrictEqual(await marks(), ['start', 'start']);
  await withTimeout(contents.executeJavaScript('location.href = "/three.html"; 0')
    .then(() => new Promise((resolve) => contents.once('did-finish-load', resolve))),
  'page the page navigated to');
  assert.deepStrictEqual(await marks(), ['start', 'start']);

  ses.removeExtension(extension.id);
  await withTimeout(win.loadURL(`${base}/four.html`), 'page after the removal');
  assert.deepStrictEqual(await marks(), ['', '']);
  win.destroy();
  server.close();
});
