'use strict';

// document.write while a page is parsed puts its text into the page right
// after the script that wrote it (written scripts run, and write too; an
// external script writes after itself); document.open/write/close fill a
// frame's document; a write after the load replaces the document.
const assert = require('node:assert');
const path = require('node:path');
const { BrowserWindow } = require('kestrune');
const { waitFor, withTimeout, runWhenReady } = require('../support/gui');

runWhenReady(async () => {
  const win = new BrowserWindow({ show: false, width: 400, height: 300 });
  await withTimeout(win.loadFile(path.join(__dirname, 'pages', 'write.html')), 'page loaded');
  await waitFor(() => win.getTitle() === 'done', 'page run');
  const frame = win.webContents.mainFrame;
  // As WebKitGTK gives it for the same page.
  assert.deepStrictEqual(await frame.executeJavaScript('window.result'), {
    order: ['a', 'w', 'nested', 'p1', 'ln', 'tail', 'from-external', 'frame-host'],
    a: 'beforedocument.write(\'<b id="w">written</b><script>document.write("<i id=nested>nested</i>")<\\/script>after-nested\');' +
      'writtendocument.write("<i id=nested>nested</i>")nestedafter-nestedafter',
    p1: 'one two',
    ln: true,
    frameBeforeClose: '<p id="in-frame">hello</p>',
    frameScript: 'hello frame',
    frameAfterClose: '<p id="in-frame">hello frame</p><script/>',
    openReturns: true,
    afterLoad: [null, '<p id="replaced">replaced</p>'],
    sameWindow: true,
  });

  // A script that writes itself again and again: each copy runs in turn
  // (no recursion that could overflow), until it stops writing.
  const copies = await frame.executeJavaScript(`(() => {
    window.n = 0;
    document.open();
    document.write('<body><script>if (++window.n < 300) document.write(document.currentScript.outerHTML)<\\/script>');
    document.close();
    return [window.n, document.scripts.length];
  })()`);
  assert.deepStrictEqual(copies, [300, 300]);

  // Garbage and a large write: parsed as browsers parse them.
  const garbage = await frame.executeJavaScript(`(() => {
    document.open();
    document.write('</div></html><<p>>x', '<table><td>cell', 'a'.repeat(1 << 20));
    document.close();
    return [document.querySelector('td').textContent.length, document.body.firstChild.data];
  })()`);
  assert.deepStrictEqual(garbage, [4 + (1 << 20), '<']);
  win.destroy();
});
