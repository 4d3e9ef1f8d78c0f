'use strict';

// innerText and outerText give an element's text as it is rendered:
// hidden parts left out, white space collapsed as styled, blocks, <br>,
// paragraphs and table cells turned into line feeds and tabs.
const assert = require('node:assert');
const path = require('node:path');
const { BrowserWindow } = require('kestrune');
const { waitFor, withTimeout, runWhenReady } = require('../support/gui');

// [element or case, text]. Where other engines differ from the rules of
// the web (a line feed left at the end, one line feed before a <p>, a
// pre-line break read as a space), these follow the rules.
const expected = [
  ['inline', 'Hello bold world'],
  ['blocks', 'one\ntwo\nthree\nfour'],
  ['paragraphs', 'a\n\npara\n\nb'],
  ['br', 'line\nnext\n\nlast'],
  ['none', 'shown end'],
  ['hidden', 'acd'],
  ['pre', '  two  spaces\nand a break'],
  ['pre-line', 'collapsed here\nbut the break stays'],
  ['table', 'a\tb\tc\nd\te'],
  ['groups', 'h\nx'],
  ['list', 'first\nsecond'],
  ['displays', 'block span\ninline divagain'],
  ['scripts', 'text after'],
  // Not rendered itself: its text content.
  ['nested-none', 'not rendered at all'],
  ['detached', 'detached'],
  ['outerText getter', 'line\nnext\n\nlast'],
  ['outerText setter', ['new<br>text', null]],
  ['outerText of the root', 'HierarchyRequestError'],
  ['innerText setter', 'a<br>b'],
  // Deeper than layout goes, so not rendered (as in other engines); the
  // point is that the walk survives it.
  ['deep', ''],
];

runWhenReady(async () => {
  const win = new BrowserWindow({ show: false, width: 500, height: 400 });
  await withTimeout(win.loadFile(path.join(__dirname, 'pages', 'inner-text.html')), 'page loaded');
  await waitFor(() => win.getTitle() === 'done', 'page run');
  const frame = win.webContents.mainFrame;
  const seen = await frame.executeJavaScript('window.result');
  assert.deepStrictEqual(seen.map(([name]) => name), expected.map(([name]) => name));
  for (const [name, value] of expected) {
    assert.deepStrictEqual(seen.find(([n]) => n === name)[1], value, name);
  }
  // The text follows the styles as they change.
  const changed = await frame.executeJavaScript(`(() => {
    const el = document.getElementById('inline');
    const b = el.querySelector('b');
    b.style.display = 'none';
    const without = el.innerText;
    b.style.display = 'block';
    return [without, el.innerText];
  })()`);
  assert.deepStrictEqual(changed, ['Hello world', 'Hello\nbold\nworld']);
  win.destroy();
});
