'use strict';

// Comlink, a real library made for workers, in a page: calls, properties,
// callbacks through a transferred port, transferred buffers and errors.
const assert = require('node:assert');
const path = require('node:path');
const { BrowserWindow } = require('kestrune');
const { runWhenReady, withTimeout } = require('../support/gui');

runWhenReady(async () => {
  const win = new BrowserWindow({ show: false });
  await win.loadFile(path.join(__dirname, 'page.html'));
  const got = await withTimeout(win.webContents.mainFrame.executeJavaScript(`(async () => {
    const api = Comlink.wrap(new Worker('worker.js'));
    const out = [];
    out.push(await api.add(2, 3));
    out.push(await api.name);
    await api.increment(); out.push(await api.increment());
    const buffer = new Uint8Array([5, 6, 7]).buffer;
    out.push(await api.sum(Comlink.transfer(buffer, [buffer])), buffer.byteLength);
    out.push(await api.callBack(Comlink.proxy((x) => x * 2 + 2)));
    try { await api.fail(); } catch (e) { out.push(e.name + ': ' + e.message); }
    return out.join('|');
  })().catch((e) => 'rejected ' + e)`), 'comlink');
  assert.strictEqual(got, '5|calculator|2|18|0|page said 42|RangeError: out of range');
  win.destroy();
});
