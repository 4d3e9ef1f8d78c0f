'use strict';

// copy, cut and paste as the page hears of them: each a ClipboardEvent
// whose clipboardData the page fills (copy, cut) or reads (paste); a page
// that cancels one decides what reaches the clipboard and what the field
// keeps. On a display of its own: the clipboard and the focus are the
// display's.
const assert = require('node:assert');
const path = require('node:path');
const { BrowserWindow, clipboard } = require('kestrune');
const { waitFor, withTimeout, runWhenReady, sleep } = require('../support/gui');

runWhenReady(async () => {
  const win = new BrowserWindow({ width: 400, height: 200 });
  const contents = win.webContents;
  await withTimeout(contents.loadFile(path.join(__dirname, 'page.html')), 'page loaded');
  win.focus();
  const js = (code) => contents.executeJavaScript(code);
  const field = () => js('document.getElementById("field").value');

  const cases = [
    {
      what: 'copy of the page\'s selection, left to the engine',
      setup: 'getSelection().selectAllChildren(document.getElementById("text")); document.activeElement.blur()',
      answer: {}, run: () => contents.copy(),
      event: { type: 'copy', at: 'text', types: [], text: '' }, clipboard: 'some page text',
    },
    {
      what: 'copy the page answers itself',
      setup: 'getSelection().selectAllChildren(document.getElementById("text"))',
      answer: { cancel: true, put: 'from the page' }, run: () => contents.copy(),
      event: { type: 'copy', at: 'text' }, clipboard: 'from the page',
    },
    {
      what: 'copy cancelled without data leaves the clipboard as it was',
      before: () => clipboard.writeText('earlier'),
      setup: 'getSelection().selectAllChildren(document.getElementById("text"))',
      answer: { cancel: true }, run: () => contents.copy(),
      event: { type: 'copy', at: 'text' }, clipboard: 'earlier',
    },
    {
      what: 'cut in a field the page answers itself',
      setup: 'const f = document.getElementById("field"); f.focus(); f.setSelectionRange(0, 5)',
      answer: { cancel: true, put: 'instead' }, run: () => contents.cut(),
      event: { type: 'cut', at: 'field' }, clipboard: 'instead', value: 'hello world',
    },
    {
      what: 'cut in a field left to the engine',
      setup: 'const f = document.getElementById("field"); f.focus(); f.setSelectionRange(0, 6)',
      answer: {}, run: () => contents.cut(),
      event: { type: 'cut', at: 'field' }, clipboard: 'hello ', value: 'world',
    },
    {
      what: 'paste the page reads and refuses',
      before: () => clipboard.writeText('pasted text'),
      setup: 'const f = document.getElementById("field"); f.focus(); f.setSelectionRange(0, 0)',
      answer: { cancel: true, put: 'ignored' }, run: () => contents.paste(),
      // A paste's data is the clipboard's, and the page cannot change it.
      event: { type: 'paste', at: 'field', types: ['text/plain'], text: 'pasted text' }, value: 'world',
    },
    {
      what: 'paste left to the engine',
      before: () => clipboard.writeText('new '),
      setup: 'const f = document.getElementById("field"); f.focus(); f.setSelectionRange(0, 0)',
      answer: {}, run: () => contents.paste(),
      event: { type: 'paste', at: 'field', text: 'new ' }, value: 'new world',
    },
  ];
  for (const c of cases) {
    try {
      if (c.before) c.before();
      await js(`seen = []; answer = ${JSON.stringify(c.answer)}; { ${c.setup} }`);
      c.run();
      await waitFor(() => js('seen.length > 0'), 'the event');
      if (c.value !== undefined) await waitFor(async () => await field() === c.value, `the value ${c.value}`);
      // The clipboard's answer comes from the browser.
      await sleep(100);
      const [event] = await js('seen');
      assert.strictEqual(event.cls, 'ClipboardEvent');
      assert.strictEqual(event.trusted, true);
      for (const [key, expected] of Object.entries(c.event)) {
        assert.deepStrictEqual(event[key], expected, key);
      }
      if (c.clipboard !== undefined) assert.strictEqual(clipboard.readText(), c.clipboard);
      if (c.value !== undefined) assert.strictEqual(await field(), c.value);
    } catch (e) {
      e.message = `${c.what}: ${e.message}`;
      throw e;
    }
  }
  // The event's data is gone with it, and new DataTransfer objects are
  // the page's own.
  assert.deepStrictEqual(await js('[kept.types.length, kept.getData("text")]'), [0, '']);
  assert.deepStrictEqual(await js(`(() => { const d = new DataTransfer(); d.setData('Text', 'a');
    d.items.add('b', 'text/x-b'); return [d.types, d.getData('text/plain'), d.items.length, d.items[1].kind]; })()`),
  [['text/plain', 'text/x-b'], 'a', 2, 'string']);
  win.destroy();
});
