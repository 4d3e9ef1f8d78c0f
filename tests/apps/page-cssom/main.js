'use strict';

// The CSS object model of pages: sheets, rules and declarations read from
// a page's <style> elements, changes through them restyling the page as a
// change of the text would, constructed and adopted sheets (in the
// document and in shadow trees), the errors of bad rules, and a real
// CSS-in-JS library in its insertRule mode painting a card.
const assert = require('node:assert');
const path = require('node:path');
const { BrowserWindow } = require('kestrune');
const { waitFor, withTimeout, runWhenReady } = require('../support/gui');
const { expectPixels } = require('../support/pixels');

// [case, what the page saw]; the values browsers give, except where noted.
const expected = [
  ['sheets', [2, 'first', 'second']],
  ['sheet fields', ['text/css', null, 'screen', false, true]],
  ['rule kinds', [['CSSStyleRule', 1], ['CSSMediaRule', 4], ['CSSKeyframesRule', 7],
    ['CSSFontFaceRule', 5], ['CSSSupportsRule', 12]]],
  ['style rule', ['#a', 'rgb(255, 0, 0)', '3px', 2, true]],
  ['style rule text', '#a { color: rgb(255, 0, 0); margin-left: 3px; }'],
  ['media rule', ['(min-width: 1px)', 1, 1, '#b', true]],
  ['keyframes', ['spin', 3, ['0%', '50%', '100%'], '1']],
  ['font face', 'local("DejaVu Sans")'],
  ['supports', ['(display: grid)', 'grid']],
  ['insertRule restyles', ['0px', '7px']],
  ['deleteRule restyles', ['0px', 'CSSMediaRule']],
  ['rule style restyles', ['9px', 'important', '#d { padding-left: 9px !important; }']],
  ['selectorText restyles', ['#c', '9px', '0px']],
  ['media rule insert', [2, '4px']],
  ['media text change', ['(max-width: 1px)', '0px']],
  ['disabled', ['0px', '1px']],
  ['legacy addRule', [-1, '2px', '0px', 1]],
  ['garbage', 'threw SyntaxError'],
  ['two rules', 'threw SyntaxError'],
  ['bad selector', 'threw SyntaxError'],
  ['index too big', 'threw IndexSizeError'],
  ['delete out of range', 'threw IndexSizeError'],
  ['import after rules', 'threw HierarchyRequestError'],
  ['import in group', 'threw HierarchyRequestError'],
  ['keyframe key', ['0%', '100%', '75%']],
  // An invalid key is a SyntaxError as the object model defines it.
  ['bad keyText', 'threw SyntaxError'],
  ['text replaces sheet', [false, null, 1, '5px']],
  ['removed owner', [1, null, null]],
  ['constructed', [1, 'screen', null, '6px', 1]],
  ['constructed insert', '2px'],
  ['adopt own sheet', 'threw NotAllowedError'],
  ['replaceSync own sheet', 'threw NotAllowedError'],
  ['constructed import', 'threw SyntaxError'],
  // A shadow root lists its own <style> sheets only.
  ['shadow adopted', ['8px', '5px', '3px', 1, '0px']],
  ['CSS.supports', [true, true, true, false, true, true]],
  ['CSS.escape', ['\\31 a\\ b', '\\-', 'a\\#b\\.c', '-\\32 x', '\\1 ']],
  ['not a string', 'threw SyntaxError'],
  ['negative index', 'threw IndexSizeError'],
  // Groups nested deeper than the engine reads are dropped.
  ['deep nesting', [1, 64]],
  ['many rules', [20000, '19999px']],
  ['unclosed text', ['a', 'b']],
];

async function load(page, options = {}) {
  const win = new BrowserWindow({ show: false, width: 400, height: 300, ...options });
  await withTimeout(win.loadFile(path.join(__dirname, 'pages', page)), `${page} loaded`);
  await waitFor(() => win.getTitle() === 'done', `${page} run`);
  return win;
}

async function objectModel() {
  const win = await load('cssom.html');
  const seen = await win.webContents.mainFrame.executeJavaScript('window.result');
  const names = expected.map(([name]) => name);
  assert.deepStrictEqual(seen.map(([name]) => name), names);
  for (const [name, value] of expected) {
    assert.deepStrictEqual(seen.find(([n]) => n === name)[1], value, name);
  }
  // replace() settles with the sheet; a sheet of the page refuses it.
  const replaced = await win.webContents.mainFrame.executeJavaScript(`(async () => {
    const c = new CSSStyleSheet();
    const same = (await c.replace('a { color: red } b { color: blue }')) === c;
    let refused = '';
    try { await document.styleSheets[0].replace('a {}'); } catch (e) { refused = e.name; }
    return [same, c.cssRules.length, refused];
  })()`);
  assert.deepStrictEqual(replaced, [true, 2, 'NotAllowedError']);
  win.destroy();
}

async function cssInJs() {
  const win = await load('jss.html', { show: true, autoHideMenuBar: true });
  const seen = await win.webContents.mainFrame.executeJavaScript('window.result');
  assert.deepStrictEqual(seen, {
    // Linked sheets keep no text of their own: every rule went in
    // through insertRule.
    styleText: '\n',
    nativeRules: ['.card-0-1-1', '.title-0-1-2', '.bar-0-1-3', '.extra-0-1-4'],
    barWidth: '150px',
    barColor: 'rgb(255, 165, 0)',
    cardColor: 'rgb(42, 109, 244)',
    extraBorder: '3px',
  });
  // The card (blue), the bar at its changed width (orange), the border
  // of the rule added later (green), and the page beyond the card.
  await expectPixels(win, 'page-cssom-jss', [[5, 5], [100, 44], [170, 44], [13, 75], [300, 50]],
    [[42, 109, 244], [255, 165, 0], [42, 109, 244], [0, 128, 0], [255, 255, 255]]);
  win.destroy();
}

runWhenReady(async () => {
  await objectModel();
  await cssInJs();
});
