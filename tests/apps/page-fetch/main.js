'use strict';

// fetch() in a real page over the renderer's loader: file: and data: URLs,
// failures as TypeErrors, and aborts.
const assert = require('node:assert');
const path = require('node:path');
const { BrowserWindow } = require('kestrune');
const { runWhenReady } = require('../support/gui');

runWhenReady(async () => {
  const win = new BrowserWindow({ show: false });
  await win.loadFile(path.join(__dirname, 'page.html'));
  const run = (code) => win.webContents.mainFrame.executeJavaScript(
    `(async () => { ${code} })().then((v) => v, (e) => 'rejected ' + e.name + ': ' + e.message)`);
  // [script, result]
  const rows = [
    ["const r = await fetch('data.json'); const j = await r.json(); return [r.status, r.ok, r.type, r.url.endsWith('/page-fetch/data.json'), j.name, j.items.length].join('|')",
      '200|true|basic|true|fixture|3'],
    ["const r = await fetch('data.json'); return r.headers.get('content-type')", 'application/json'],
    ["const r = await fetch('data:text/plain;charset=utf-8,h%C3%A9'); return (await r.text()) + '|' + r.headers.get('content-type')",
      'hé|text/plain;charset=utf-8'],
    ["return new Uint8Array(await (await fetch('data:application/octet-stream;base64,AAEC')).arrayBuffer()).join()", '0,1,2'],
    ["await fetch('no-such-file.json')", 'rejected TypeError: Failed to fetch'],
    ["const c = new AbortController(); const p = fetch('data.json', {signal: c.signal}); c.abort(); await p",
      'rejected AbortError: signal is aborted without reason'],
    ["return typeof Headers + typeof Request + typeof Response", 'functionfunctionfunction'],
  ];
  for (const [script, expected] of rows) {
    assert.strictEqual(await run(script), expected, script);
  }
  win.destroy();
});
