'use strict';

// What an opened window keeps of its opener's web preferences: a
// sandboxed or context-isolated opener's child is too, whatever the
// features string says; Node integration never passes from the opener or
// the features, only from the application's handler.
const assert = require('node:assert');
const http = require('node:http');
const { BrowserWindow } = require('kestrune');
const { withTimeout, runWhenReady, nextEvent } = require('../support/gui');

runWhenReady(async () => {
  const server = http.createServer((req, res) => {
    res.setHeader('content-type', 'text/html');
    res.end('<!doctype html><p>page</p>');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const base = `http://127.0.0.1:${server.address().port}`;

  const trusting = { sandbox: false, nodeIntegration: true, contextIsolation: false };
  // [what, opener's webPreferences, features, handler's webPreferences,
  //  expected child {sandbox, nodeIntegration, contextIsolation, require}]
  const rows = [
    ['a sandboxed opener', { sandbox: true }, '', null,
      { sandbox: true, nodeIntegration: false, contextIsolation: true, require: 'undefined' }],
    ['features do not unsandbox', { sandbox: true }, 'sandbox=no,nodeIntegration=yes,contextIsolation=no', null,
      { sandbox: true, nodeIntegration: false, contextIsolation: true, require: 'undefined' }],
    ['Node is not inherited', trusting, '', null,
      { nodeIntegration: false, require: 'undefined' }],
    ['nor given by the features', trusting, 'nodeIntegration=yes', null,
      { nodeIntegration: false, require: 'undefined' }],
    ['the handler may give it', trusting, '', trusting,
      { sandbox: false, nodeIntegration: true, contextIsolation: false, require: 'function' }],
    ['context isolation is kept', { contextIsolation: true, sandbox: false }, 'contextIsolation=no', null,
      { contextIsolation: true, nodeIntegration: false, require: 'undefined' }],
  ];
  for (const [what, openerPreferences, features, handlerPreferences, expected] of rows) {
    const opener = new BrowserWindow({ show: false, webPreferences: openerPreferences });
    await withTimeout(opener.loadURL(base + '/'), `the opener of ${what}`);
    opener.webContents.setWindowOpenHandler(() => ({
      action: 'allow',
      overrideBrowserWindowOptions: { show: false, ...(handlerPreferences && { webPreferences: handlerPreferences }) },
    }));
    const created = nextEvent(opener.webContents, 'did-create-window');
    await opener.webContents.executeJavaScript(`window.open('/child', '', '${features}') && true`);
    const [child] = await withTimeout(created, `the window of ${what}`);
    await withTimeout(new Promise((resolve) => {
      if (child.webContents.getURL() === base + '/child' && !child.webContents.isLoading()) resolve();
      else child.webContents.once('did-finish-load', resolve);
    }), `the page of ${what}`);
    const last = child.webContents.getLastWebPreferences();
    const seen = { require: await child.webContents.executeJavaScript('typeof require') };
    for (const key of Object.keys(expected)) if (key !== 'require') seen[key] = last[key];
    assert.deepStrictEqual(seen, expected, what);
    opener.destroy();
    child.destroy();
  }
  server.close();
});
