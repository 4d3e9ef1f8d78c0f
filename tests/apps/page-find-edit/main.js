'use strict';

// Finding text in a long page (counts, the active match moving and
// wrapping, case, text split by inline elements, text nobody reads, the
// highlights as the window paints them, ending a search) and the editing
// commands of webContents and of the Edit menu's roles on an input and an
// editable element, with their undo history and the clipboard. On a
// display of its own: the clipboard and the focus are the display's.
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { BrowserWindow, Menu, clipboard } = require('kestrune');
const { runWhenReady, waitFor, withTimeout, captureWindow } = require('../support/gui');

const pages = path.join(__dirname, 'pages');

// A long page: two matches at its top, one in its middle written with a
// capital, one at its end split by an inline element, and some that are
// not read (hidden, script, a textarea's value).
function writeLongPage() {
  const filler = 'Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do ' +
    'eiusmod tempor incididunt ut labore et dolore magna aliqua.';
  const paragraphs = ['<p id="top">A needle and a second needle here.</p>'];
  for (let i = 0; i < 1500; i++) {
    paragraphs.push(`<p>${filler} ${i}</p>`);
    if (i === 750) paragraphs.push('<p>The middle Needle.</p>');
  }
  paragraphs.push('<p id="end">The last nee<b>dle</b> of all.</p>');
  const file = path.join(process.env.KESTRUNE_TEST_TMP, 'long.html');
  fs.writeFileSync(file, `<!doctype html><html><head><title>page-find</title>
    <style>body { font: 16px sans-serif; margin: 8px }</style></head><body>
    <div style="display: none">needle</div>
    <script>// needle</script>
    <textarea>needle</textarea>
    ${paragraphs.join('\n')}</body></html>`);
  return file;
}

function findOnce(contents, text, options) {
  return new Promise((resolve, reject) => {
    const results = [];
    let id;
    const timer = setTimeout(() => reject(new Error(`no answer to ${text}`)), 15000);
    const listener = (event, result) => {
      results.push(result);
      if (results.length > 1) return;
      clearTimeout(timer);
      // One answer per request: a second one would come in the meantime.
      setTimeout(() => {
        contents.removeListener('found-in-page', listener);
        resolve({ id, results });
      }, 100);
    };
    contents.on('found-in-page', listener);
    id = contents.findInPage(text, options);
  });
}

const pixelAt = (x, y) => {
  try {
    return captureWindow('page-find').rgb(x, y);
  } catch {
    return [];
  }
};
const near = (rgb, [r, g, b]) => rgb.length === 3 &&
  Math.abs(rgb[0] - r) < 12 && Math.abs(rgb[1] - g) < 12 && Math.abs(rgb[2] - b) < 12;
const kActive = [255, 150, 51];
const kOther = [255, 255, 0];

async function findInALongPage() {
  const win = new BrowserWindow({ width: 600, height: 400, show: true, autoHideMenuBar: true });
  const contents = win.webContents;
  try {
    await withTimeout(contents.loadFile(writeLongPage()), 'the long page');
    assert.throws(() => contents.findInPage(''),
      { message: 'Must provide a non-empty search content' });
    assert.throws(() => contents.findInPage(42),
      { message: 'Must provide a non-empty search content' });

    // [text, options, matches, active ordinal]: a new session starts at the
    // first match (the last going back); follow-ups move on and wrap.
    const steps = [
      ['needle', undefined, 4, 1],
      ['needle', { findNext: false }, 4, 2],
      ['needle', { findNext: false }, 4, 3],
      ['needle', { findNext: false }, 4, 4],
      ['needle', { findNext: false }, 4, 1],
      ['needle', { findNext: false, forward: false }, 4, 4],
      ['needle', { forward: false }, 4, 4],
      ['needle', { matchCase: true }, 3, 1],
      ['NEEDLE', {}, 4, 1],
      ['needle and a second', {}, 1, 1],
      ['middle needle', {}, 1, 1],
      ['last needle of', {}, 1, 1],
      ['needle here. Lorem', {}, 0, 0],
      ['haystack', {}, 0, 0],
      ['needle', {}, 4, 1],
    ];
    let expectedId = 0;
    for (const [text, options, matches, active] of steps) {
      const { id, results } = await findOnce(contents, text, options);
      assert.strictEqual(id, ++expectedId, text);
      assert.strictEqual(results.length, 1, `${text}: one answer`);
      const [result] = results;
      assert.deepStrictEqual(
        [result.requestId, result.matches, result.activeMatchOrdinal, result.finalUpdate],
        [id, matches, active, true], `${text} ${JSON.stringify(options)}`);
      if (matches === 0) {
        assert.deepStrictEqual(result.selectionArea, { x: 0, y: 0, width: 0, height: 0 });
      } else {
        assert.ok(result.selectionArea.width > 0 && result.selectionArea.height > 0, text);
      }
    }

    // The highlights: the active match in one colour, the other match on
    // the same line in another; the page is still at its top.
    const first = (await findOnce(contents, 'needle', {})).results[0].selectionArea;
    const second = (await findOnce(contents, 'needle', { findNext: false }))
      .results[0].selectionArea;
    assert.strictEqual(first.y, second.y);
    const inside = (rect) => [rect.x + 1, rect.y + 1];
    await waitFor(() => near(pixelAt(...inside(second)), kActive) &&
      near(pixelAt(...inside(first)), kOther), 'the highlights');

    // The last match is scrolled to.
    await findOnce(contents, 'needle', { forward: false });
    assert.ok(await contents.executeJavaScript('scrollY') > 1000);

    // Ending the search: the highlights go; the active match stays
    // selected or the selection is cleared.
    await findOnce(contents, 'second needle', {});
    contents.stopFindInPage('keepSelection');
    await waitFor(async () => await contents.executeJavaScript(
      'getSelection().toString()') === 'second needle', 'the kept selection');
    // The first match, highlighted until now, is plain again.
    await contents.executeJavaScript('scrollTo(0, 0)');
    await waitFor(() => near(pixelAt(...inside(first)), [255, 255, 255]),
      'the highlights gone');
    await findOnce(contents, 'needle', {});
    contents.stopFindInPage('clearSelection');
    await waitFor(async () => await contents.executeJavaScript(
      'getSelection().rangeCount') === 0, 'the cleared selection');
    for (const action of ['bogus', 42, undefined]) {
      assert.throws(() => contents.stopFindInPage(action), TypeError, String(action));
    }
  } finally {
    win.destroy();
  }
}

async function editingCommands() {
  const win = new BrowserWindow({ width: 400, height: 300, show: true });
  const contents = win.webContents;
  try {
    await withTimeout(contents.loadFile(path.join(pages, 'edit.html')), 'the edit page');
    win.focus();
    const js = (code) => contents.executeJavaScript(code);
    await js('document.getElementById("field").focus()');
    const value = () => js('document.getElementById("field").value');

    // [what the step does, then the field's value and the clipboard].
    const steps = [
      [() => { contents.selectAll(); contents.copy(); }, 'hello world', 'hello world'],
      [() => { contents.unselect(); contents.insertText('!'); }, 'hello world!', 'hello world'],
      [() => { contents.selectAll(); contents.delete(); }, '', 'hello world'],
      [() => contents.undo(), 'hello world!', 'hello world'],
      [() => contents.undo(), 'hello world', 'hello world'],
      [() => contents.redo(), 'hello world!', 'hello world'],
      [() => { contents.selectAll(); contents.cut(); }, '', 'hello world!'],
      [() => contents.paste(), 'hello world!', 'hello world!'],
      [() => js('document.getElementById("field").setSelectionRange(8, 8)')
        .then(() => contents.replaceMisspelling('there')), 'hello there!', 'hello world!'],
      [() => js('document.getElementById("field").setSelectionRange(0, 5)')
        .then(() => contents.replace('bye')), 'bye there!', 'hello world!'],
      [() => js('document.getElementById("field").setSelectionRange(0, 0)')
        .then(() => contents.delete()), 'ye there!', 'hello world!'],
      [() => { clipboard.writeText('pasted'); contents.pasteAndMatchStyle(); },
        'pastedye there!', 'pasted'],
    ];
    for (const [step, expected, onClipboard] of steps) {
      await step();
      await waitFor(async () => await value() === expected, `the value ${expected}`);
      assert.strictEqual(clipboard.readText(), onClipboard, expected);
    }
    assert.deepStrictEqual(await js('inputs'), [
      'field:insertText', 'field:deleteContent', 'field:historyUndo', 'field:historyUndo',
      'field:historyRedo', 'field:deleteByCut', 'field:insertFromPaste',
      'field:insertReplacementText', 'field:insertReplacementText',
      'field:deleteContentForward', 'field:insertFromPaste']);

    // A read-only field and one whose page refuses the edit keep their
    // values.
    for (const id of ['locked', 'guarded']) {
      await js(`document.getElementById("${id}").focus()`);
      contents.selectAll();
      contents.paste();
      contents.insertText('x');
      contents.delete();
      await js('new Promise(requestAnimationFrame)');
      assert.strictEqual(await js(`document.getElementById("${id}").value`),
        id === 'locked' ? 'fixed' : 'guarded', id);
    }

    // The editable element: the caret is put in it.
    await js('document.activeElement.blur(); inputs.length = 0; ' +
      'getSelection().selectAllChildren(document.getElementById("editable"))');
    const text = () => js('document.getElementById("editable").textContent');
    const editSteps = [
      [() => contents.insertText('one'), 'one'],
      [() => contents.insertText(' two'), 'one two'],
      [() => contents.undo(), 'one'],
      [() => contents.redo(), 'one two'],
      [() => { contents.selectAll(); contents.cut(); }, ''],
      [() => contents.paste(), 'one two'],
      [() => { contents.selectAll(); contents.replace('three'); }, 'three'],
      [() => contents.undo(), 'one two'],
    ];
    for (const [step, expected] of editSteps) {
      await step();
      await waitFor(async () => await text() === expected, `the element's ${expected}`);
    }
    assert.strictEqual(clipboard.readText(), 'one two');
    const markupSteps = [];
    // Markup on the clipboard: paste keeps its elements (without what
    // would run script), pasteAndMatchStyle takes its text only.
    const pasted = '<b>bold</b> <i onclick="window.clicked = 1">words</i>' +
      '<script>window.ran = 1</script><a href="javascript:window.ran = 2">link</a>';
    const html = () => js('document.getElementById("editable").innerHTML');
    clipboard.write({ text: 'bold words link', html: pasted });
    contents.selectAll();
    contents.paste();
    await waitFor(async () => (await html()).includes('<b>bold</b>'), 'the pasted markup');
    assert.strictEqual(await html(), '<b>bold</b> <i>words</i><a>link</a>');
    contents.selectAll();
    contents.pasteAndMatchStyle();
    await waitFor(async () => !(await html()).includes('<b>'), 'the pasted text');
    assert.strictEqual(await html(), 'bold words link');
    assert.deepStrictEqual(await js('[window.ran, window.clicked]'), [undefined, undefined]);
    // A text field takes the markup's text.
    await js('document.getElementById("field").focus()');
    contents.selectAll();
    contents.paste();
    await waitFor(async () => await value() === 'bold wordslink', 'the field pasted into');
    await js('document.getElementById("editable").textContent = "one two";' +
      'getSelection().selectAllChildren(document.getElementById("editable"))');
    markupSteps.push('editable:insertFromPaste', 'editable:insertFromPaste');
    assert.deepStrictEqual(await js('inputs'), [
      'editable:insertText', 'editable:insertText', 'editable:historyUndo',
      'editable:historyRedo', 'editable:deleteByCut', 'editable:insertFromPaste',
      'editable:insertReplacementText', 'editable:historyUndo', ...markupSteps,
      'field:insertFromPaste']);

    // The Edit menu's roles act on the focused page.
    await js('document.getElementById("field").focus()');
    const menu = Menu.buildFromTemplate([
      { role: 'selectAll' }, { role: 'cut' }, { role: 'undo' }, { role: 'redo' },
    ]);
    const [selectAll, cut, undo, redo] = menu.items;
    selectAll.click(undefined, win, contents);
    cut.click(undefined, win, contents);
    await waitFor(async () => await value() === '', 'the field cut by the menu');
    undo.click(undefined, win, contents);
    await waitFor(async () => await value() === 'bold wordslink', 'the menu undo');
    redo.click(undefined, win, contents);
    await waitFor(async () => await value() === '', 'the menu redo');
  } finally {
    win.destroy();
  }
}

runWhenReady(async () => {
  await findInALongPage();
  await editingCommands();
});
