'use strict';

// A page's own history.back(), forward() and go(n) across documents: the
// session history of its contents moves, with "did-navigate" as for
// webContents.goBack (no HTTP status: the pages are files); the page's in-document entries count in the offsets,
// and moves past either end do nothing.
const assert = require('node:assert');
const path = require('node:path');
const url = require('node:url');
const { webContents } = require('kestrune');
const { runWhenReady, withTimeout, nextEvent } = require('../support/gui');

const page = (name) => url.pathToFileURL(path.join(__dirname, 'pages', `${name}.html`)).href;

runWhenReady(async () => {
  const contents = webContents.create({});
  try {
    for (const name of ['one', 'two', 'three']) {
      await withTimeout(contents.loadURL(page(name)), name);
    }
    await contents.executeJavaScript('history.pushState({}, "", "#pushed")');
    assert.deepStrictEqual([contents.length(), contents.getActiveIndex()], [4, 3]);

    const navigated = [];
    contents.on('did-navigate', (event, where, code) => navigated.push([where, code]));
    contents.on('did-navigate-in-page', (event, where) => navigated.push(['in-page', where]));

    // [what the page runs, where the contents end up, its active index].
    const steps = [
      // Past the in-document entry to the document before.
      ['history.go(-2)', page('two'), 1],
      ['history.back()', page('one'), 0],
      ['history.forward()', page('two'), 1],
      // Forward into the last document's pushed entry.
      ['history.go(2)', `${page('three')}#pushed`, 3],
    ];
    for (const [code, expected, index] of steps) {
      navigated.length = 0;
      const finished = nextEvent(contents, 'did-finish-load');
      await contents.executeJavaScript(code);
      await withTimeout(finished, code);
      assert.deepStrictEqual([contents.getURL(), contents.getActiveIndex(), contents.length()],
        [expected, index, 4], `${code}: ${contents.getURL()} ${contents.getActiveIndex()}`);
      assert.deepStrictEqual(navigated, [[expected, -1]], `${code}: ${JSON.stringify(navigated)}`);
      assert.strictEqual(await contents.executeJavaScript('location.href'), expected, code);
    }

    // Within the document the page moves by itself, as before.
    await contents.executeJavaScript('history.pushState({}, "", "#again")');
    navigated.length = 0;
    const inPage = nextEvent(contents, 'did-navigate-in-page');
    await contents.executeJavaScript('history.back()');
    await withTimeout(inPage, 'the in-page move');
    assert.deepStrictEqual([contents.getURL(), contents.getActiveIndex(), contents.length()],
      [`${page('three')}#pushed`, 3, 5]);
    assert.deepStrictEqual(navigated, [['in-page', `${page('three')}#pushed`]]);

    // Past either end nothing moves; a move after them still does.
    navigated.length = 0;
    await contents.executeJavaScript('history.go(5); history.go(-9)');
    const finished = nextEvent(contents, 'did-finish-load');
    await contents.executeJavaScript('setTimeout(() => history.go(-2), 100)');
    await withTimeout(finished, 'the move after the impossible ones');
    assert.deepStrictEqual(navigated, [[page('two'), -1]]);
    assert.strictEqual(contents.getActiveIndex(), 1);
  } finally {
    contents.destroy();
  }
});
