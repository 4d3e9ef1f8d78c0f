'use strict';

// Smooth scrolls in a real window: the viewport and a scroll container
// pass through offsets between start and end on their way, never go back,
// end where an instant scroll would have put them, and fire scrollend.
const assert = require('node:assert');
const path = require('node:path');
const { BrowserWindow } = require('kestrune');
const { withTimeout, runWhenReady } = require('../support/gui');

runWhenReady(async () => {
  const win = new BrowserWindow({ show: true, width: 400, height: 300, useContentSize: true });
  await withTimeout(win.loadFile(path.join(__dirname, 'page.html')), 'page.html loaded');
  const js = (code) => withTimeout(win.webContents.mainFrame.executeJavaScript(code), code);
  const cases = [
    ["scrollTo({ top: 1500, behavior: 'smooth' })", 'scrollY', 'document', 1500],
    ["document.getElementById('c').scrollIntoView({ behavior: 'smooth' })", 'scrollY', 'document', 1928],
    ["scrollBy({ top: -1000, behavior: 'smooth' })", 'scrollY', 'document', 928],
    // The list asks for smooth scrolling in its style.
    ["document.getElementById('list').scrollTop = 150", "document.getElementById('list').scrollTop",
      "document.getElementById('list')", 150],
  ];
  for (const [start, read, target, end] of cases) {
    const from = await js(read);
    const result = await js(`follow(() => ${read}, ${target}, () => ${start})`);
    assert.strictEqual(result.end, end, start);
    const between = result.seen.filter((y) => y !== from && y !== end);
    assert.ok(between.length >= 2, `${start}: passed ${JSON.stringify(result.seen)}`);
    const direction = Math.sign(end - from);
    for (let i = 1; i < result.seen.length; i++)
      assert.ok((result.seen[i] - result.seen[i - 1]) * direction >= 0, `${start}: ${JSON.stringify(result.seen)}`);
  }
  win.destroy();
});
