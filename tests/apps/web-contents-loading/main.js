'use strict';

// Loading pages: the loadURL/loadFile promises (what resolves them, what
// rejects them and with which error), the events of a main-frame load, and
// history moves.
const assert = require('node:assert');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { app, webContents } = require('kestrune');
const { runWhenReady, nextEvent, waitFor, withTimeout } = require('../support/gui');

const pages = path.join(__dirname, 'pages');
const fileUrl = (name) => pathToFileURL(path.join(pages, name)).href;
const MAX_URL = 2 * 1024 * 1024;

// Resolves with the error a promise rejects with; fails when it resolves.
async function rejection(promise, what) {
  try {
    await withTimeout(promise, what);
  } catch (error) {
    return error;
  }
  throw new Error(`${what} resolved`);
}

function record(contents, names) {
  const events = [];
  for (const name of names) {
    contents.on(name, (event, ...args) => events.push([name, ...args]));
  }
  return events;
}

async function withPage(fn) {
  const contents = webContents.create();
  try {
    await fn(contents);
  } finally {
    if (!contents.isDestroyed()) contents.destroy();
  }
}

async function loadsAndTellsTheSteps() {
  await withPage(async (contents) => {
    const starts = [];
    contents.on('did-start-navigation', (event) =>
      starts.push([event.url, event.isSameDocument, event.isMainFrame, event.frame === contents.mainFrame]));
    const events = record(contents, [
      'did-start-loading', 'did-start-navigation', 'did-frame-navigate', 'did-navigate',
      'dom-ready', 'did-frame-finish-load', 'did-finish-load', 'did-stop-loading',
      'page-title-updated', 'did-fail-load', 'did-fail-provisional-load']);
    // A relative path is the application's.
    assert.strictEqual(await withTimeout(contents.loadFile('pages/index.html'), 'index'), undefined);
    await waitFor(() => events.some(([name]) => name === 'did-stop-loading'), 'the load to stop');
    const url = fileUrl('index.html');
    assert.strictEqual(contents.getURL(), url);
    assert.strictEqual(contents.getTitle(), 'Index');
    assert.strictEqual(contents.isLoading(), false);
    const pid = contents.getProcessId();
    const [, , , routing] = events.find(([name]) => name === 'did-frame-finish-load');
    const expected = [
      ['did-start-loading'],
      ['did-start-navigation', url, false, true, pid, routing],
      ['did-frame-navigate', url, -1, '', true, pid, routing],
      ['did-navigate', url, -1, ''],
      ['page-title-updated', 'Index', true],
      ['dom-ready'],
      ['did-frame-finish-load', true, pid, routing],
      ['did-finish-load'],
      ['did-stop-loading'],
    ];
    // The title may come before or after the document is parsed.
    const sorted = (list) => list.filter(([name]) => name !== 'page-title-updated');
    assert.deepStrictEqual(sorted(events), sorted(expected), JSON.stringify(events));
    assert.deepStrictEqual(events.filter(([name]) => name === 'page-title-updated'),
      [['page-title-updated', 'Index', true]]);
    // The frame that runs it is known from the start.
    assert.deepStrictEqual(starts, [[url, false, true, true]]);
    assert.ok(pid > 0 && routing > 0, `${pid}/${routing}`);

    // Query and fragment go into the file URL; ? and # in the path are
    // escaped.
    await withTimeout(contents.loadFile(path.join(pages, 'index.html'),
      { query: { a: '1 2', b: 'x&y' }, hash: 'top' }), 'index with query');
    assert.strictEqual(contents.getURL(), `${url}?a=1%202&b=x%26y#top`);
    await withTimeout(contents.loadFile('pages/index.html', { search: '?s=1', query: { a: 1 } }), 'search over query');
    assert.strictEqual(contents.getURL(), `${url}?s=1`);
    assert.throws(() => contents.loadFile(5), { name: 'TypeError', message: 'Must pass filePath as a string' });
  });
}

async function failuresReject() {
  await withPage(async (contents) => {
    const warnings = [];
    const onWarning = (warning) => warnings.push([warning.name, warning.message]);
    process.on('warning', onWarning);
    const events = record(contents, ['did-fail-provisional-load', 'did-fail-load']);
    const missing = fileUrl('missing.html');
    let error = await rejection(contents.loadFile('pages/missing.html'), 'missing file');
    process.removeListener('warning', onWarning);
    assert.ok(error instanceof Error);
    assert.deepStrictEqual([error.errno, error.code, error.url, error.message],
      [-6, 'ERR_FILE_NOT_FOUND', missing, `ERR_FILE_NOT_FOUND (-6) loading '${missing}'`]);
    assert.deepStrictEqual(events.map(([name, code, text, url, main]) => [name, code, text, url, main]), [
      ['did-fail-provisional-load', -6, 'ERR_FILE_NOT_FOUND', missing, true],
      ['did-fail-load', -6, 'ERR_FILE_NOT_FOUND', missing, true],
    ]);
    assert.deepStrictEqual(warnings,
      [['kestrune', `Failed to load URL: ${missing} with error: ERR_FILE_NOT_FOUND`]]);
    assert.strictEqual(contents.getURL(), '', 'nothing was committed');

    // An unparsable URL fails before loadURL returns.
    events.length = 0;
    const promise = contents.loadURL('not a url');
    assert.deepStrictEqual(events, [['did-fail-load', -300, 'ERR_INVALID_URL', 'not a url', true]]);
    error = await rejection(promise, 'invalid URL');
    assert.deepStrictEqual([error.errno, error.code, error.url], [-300, 'ERR_INVALID_URL', 'not a url']);

    // Messages show at most 2048 characters of a URL; the error keeps it.
    const long = 'x'.repeat(5000);
    error = await rejection(contents.loadURL(long), 'long invalid URL');
    assert.strictEqual(error.url, long);
    assert.strictEqual(error.message, `ERR_INVALID_URL (-300) loading '${error.url.slice(0, 2048)}'`);

    // The longest URL loads, one character more does not.
    const prefix = 'data:text/html,';
    const longest = prefix + 'a'.repeat(MAX_URL - prefix.length);
    await withTimeout(contents.loadURL(longest), 'the longest URL');
    assert.strictEqual(contents.getURL().length, MAX_URL);
    error = await rejection(contents.loadURL(`${longest}a`), 'a URL over the limit');
    assert.deepStrictEqual([error.errno, error.code], [-300, 'ERR_INVALID_URL']);

    // A load started from inside another load's start fails at once, and
    // the main-frame failure it reports fails the outer load's promise as
    // well; the outer load itself goes on.
    let nested;
    contents.once('did-start-navigation', () => { nested = contents.loadURL(fileUrl('second.html')); });
    const finished = nextEvent(contents, 'did-finish-load');
    const outer = contents.loadFile('pages/index.html');
    error = await rejection(nested, 'the nested load');
    assert.deepStrictEqual([error.errno, error.code, error.url], [-2, 'ERR_FAILED', fileUrl('second.html')]);
    error = await rejection(outer, 'the outer load');
    assert.deepStrictEqual([error.errno, error.code, error.url], [-2, 'ERR_FAILED', fileUrl('second.html')]);
    await withTimeout(finished, 'the outer load to finish');
    assert.strictEqual(contents.getTitle(), 'Index');

    // A second load aborts the first, which names the second's URL.
    const first = contents.loadFile('pages/index.html');
    const second = contents.loadFile('pages/second.html');
    error = await rejection(first, 'the replaced load');
    assert.deepStrictEqual([error.errno, error.code, error.url], [-3, 'ERR_ABORTED', fileUrl('second.html')]);
    await withTimeout(second, 'the second load');
    assert.strictEqual(contents.getTitle(), 'Second');

    // A page that moves on while it loads aborts its load the same way.
    error = await rejection(contents.loadFile('pages/moves-on.html'), 'a page that moves on');
    assert.deepStrictEqual([error.errno, error.code, error.url], [-3, 'ERR_ABORTED', fileUrl('second.html')]);
  });

  // A page destroyed while it loads fails its load.
  const contents = webContents.create();
  const loading = contents.loadFile('pages/index.html');
  contents.destroy();
  const error = await rejection(loading, 'the load of a destroyed page');
  assert.deepStrictEqual([error.errno, error.code, error.url], [-2, 'ERR_FAILED', fileUrl('index.html')]);
}

async function stopsAndCrashes() {
  await withPage(async (contents) => {
    // A load stopped before it finished fails with the URL it was given.
    const loading = contents.loadFile('pages/index.html');
    assert.deepStrictEqual([contents.isLoading(), contents.isLoadingMainFrame()], [true, true]);
    contents.stop();
    const error = await rejection(loading, 'a stopped load');
    assert.deepStrictEqual([error.errno, error.code, error.url], [-2, 'ERR_FAILED', fileUrl('index.html')]);
    assert.deepStrictEqual([contents.isLoading(), contents.getURL()], [false, '']);

    // A renderer that goes away is told on the page, on the app, and
    // through the deprecated crashed event.
    await withTimeout(contents.loadFile('pages/index.html'), 'index');
    const told = [];
    const onApp = (event, gone, details) => told.push(['app', gone === contents, details]);
    app.on('render-process-gone', onApp);
    contents.on('crashed', (event, killed) => told.push(['crashed', killed]));
    const gone = nextEvent(contents, 'render-process-gone');
    contents.forcefullyCrashRenderer();
    const [, details] = await withTimeout(gone, 'the renderer to go');
    app.removeListener('render-process-gone', onApp);
    assert.strictEqual(details.reason, 'crashed');
    assert.ok(Number.isInteger(details.exitCode));
    assert.deepStrictEqual(told, [['crashed', false], ['app', true, details]]);
    assert.strictEqual(contents.isCrashed(), true);
    // The page loads again in a new renderer.
    await withTimeout(contents.loadFile('pages/second.html'), 'a load after the crash');
    assert.deepStrictEqual([contents.isCrashed(), contents.getTitle()], [false, 'Second']);
  });
}

async function movesThroughHistory() {
  await withPage(async (contents) => {
    await withTimeout(contents.loadFile('pages/index.html'), 'index');
    await withTimeout(contents.loadFile('pages/second.html'), 'second');
    assert.deepStrictEqual([contents.length(), contents.getActiveIndex(), contents.canGoBack(), contents.canGoForward()],
      [2, 1, true, false]);
    assert.deepStrictEqual([contents.canGoToIndex(-1), contents.canGoToIndex(2), contents.canGoToIndex(0)],
      [false, false, true]);
    assert.deepStrictEqual([contents.canGoToOffset(-1), contents.canGoToOffset(-2)], [true, false]);
    const starts = record(contents, ['did-start-navigation']);
    contents.goToIndex(contents.length());
    contents.goToIndex(-1);
    contents.goForward();
    contents.goToOffset(-2);
    assert.deepStrictEqual([starts, contents.getActiveIndex()], [[], 1], 'impossible moves do nothing');

    let loaded = nextEvent(contents, 'did-finish-load');
    contents.goBack();
    await withTimeout(loaded, 'going back');
    assert.deepStrictEqual([contents.getURL(), contents.getActiveIndex(), contents.canGoForward()],
      [fileUrl('index.html'), 0, true]);
    loaded = nextEvent(contents, 'did-finish-load');
    contents.goToOffset(1);
    await withTimeout(loaded, 'going forward');
    assert.strictEqual(contents.getTitle(), 'Second');

    loaded = nextEvent(contents, 'did-finish-load');
    contents.reload();
    await withTimeout(loaded, 'reloading');
    assert.deepStrictEqual([contents.getURL(), contents.length()], [fileUrl('second.html'), 2]);

    contents.clearHistory();
    assert.deepStrictEqual([contents.length(), contents.getActiveIndex(), contents.canGoBack()], [1, 0, false]);
    assert.strictEqual(contents.getURL(), fileUrl('second.html'));
  });
}

runWhenReady(async () => {
  await loadsAndTellsTheSteps();
  await failuresReject();
  await movesThroughHistory();
  await stopsAndCrashes();
});
