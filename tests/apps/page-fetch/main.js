'use strict';

// fetch() and XMLHttpRequest in a real page over the renderer's loader:
// file: and data: URLs, failures, aborts and synchronous requests.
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
    ["const x = new XMLHttpRequest(); x.open('GET', 'data.json'); x.responseType = 'json'; const log = [];" +
      "x.onprogress = (e) => log.push('progress'); x.onreadystatechange = () => log.push(x.readyState);" +
      "await new Promise((resolve) => { x.onloadend = resolve; x.send(); });" +
      "return [x.status, x.response.name, log.join()].join('|')", '200|fixture|2,3,progress,4'],
    ["const x = new XMLHttpRequest(); x.open('GET', 'data.json', false); x.send(); return x.status + '|' + JSON.parse(x.responseText).items.join()",
      '200|1,2,3'],
    ["const x = new XMLHttpRequest(); x.open('GET', 'no-such-file.json', false); x.send()",
      'rejected NetworkError: Failed to execute \'send\' on \'XMLHttpRequest\': Failed to load \'' + 'FILEURL' + '\'.'],
  ];
  const missing = require('node:url').pathToFileURL(path.join(__dirname, 'no-such-file.json')).href;
  for (const [script, expected] of rows) {
    const got = await run(script);
    assert.strictEqual(got, expected.replace('FILEURL', missing), script);
  }
  win.destroy();
});
