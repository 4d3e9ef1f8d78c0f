'use strict';

// webFrame as page and preload scripts use it, in a sandboxed page, an
// unsandboxed context-isolated one and one with Node integration in its
// main world: the frame tree, zoom, preferences, inserted style sheets,
// script in the main world and in isolated worlds, text at the caret,
// spelling, resource statistics, receivers and a frame that went away.
// Then the webContents methods that run in the page (through its
// webFrame): results, errors, waiting for the load, style sheets as the
// window paints them, and a renderer forging the answers.
const assert = require('node:assert');
const path = require('node:path');
const { BrowserWindow, webContents } = require('kestrune');
const { runWhenReady, waitFor, withTimeout, captureWindow } = require('../support/gui');

const pages = path.join(__dirname, 'pages');
const preload = path.join(pages, 'preload.js');
const kFailed = 'Script failed to execute, this normally means an error was ' +
  'thrown. Check the renderer console for the error.';
const tornDown = (method) =>
  `Render frame was torn down before webFrame.${method} could be executed`;

// [what, body of an async function of `wf` (the page's webFrame), what it
// answers]. `node` is whether the page runs Node in its main world.
const cases = (node) => [
  ['the frame tree', `
    const a = wf.firstChild, b = a.nextSibling;
    a.setName('renamed');
    return [wf.parent, wf.top === wf, wf.top.routingId === wf.routingId,
      a.parent.routingId === wf.routingId, b.nextSibling, a.firstChild,
      a.routingId !== b.routingId, wf.opener,
      wf.findFrameByName('second').routingId === b.routingId,
      wf.findFrameByName('renamed').routingId === a.routingId,
      wf.findFrameByName('first'),
      a.findFrameByName('second').routingId === b.routingId,
      a.findFrameByName('_parent').routingId === wf.routingId,
      b.findFrameByName('_top').routingId === wf.routingId,
      wf.findFrameByName('nowhere'),
      wf.getFrameForSelector('iframe[name=second]').routingId === b.routingId,
      wf.getFrameForSelector('p'), wf.getFrameForSelector('#missing'),
      wf.findFrameByRoutingId(a.routingId).routingId === a.routingId,
      wf.findFrameByRoutingId(0x7ffffff0),
      wf.getWebFrameId(window) === wf.routingId,
      wf.getWebFrameId(document.querySelector('iframe').contentWindow) === a.routingId];`,
  [null, false, true, true, null, null, true, null, true, true, null, true, true,
    true, null, true, null, null, true, null, true, true]],
  ['zoom', `
    const errors = [];
    for (const factor of [0, -1]) {
      try { wf.setZoomFactor(factor); } catch (e) { errors.push(e.message); }
    }
    const round = (n) => Math.round(n * 1000) / 1000;
    wf.setZoomLevel(1);
    const level = round(wf.getZoomLevel()), factor = round(wf.getZoomFactor());
    wf.setZoomFactor(1.44);
    const two = round(wf.getZoomLevel());
    wf.setZoomFactor(1);
    return [errors, level, factor, two, round(wf.getZoomLevel())];`,
  [Array(2).fill("'zoomFactor' must be a double greater than 0.0"), 1, 1.2, 2, 0]],
  ['preferences', `
    return ['nodeIntegration', 'NodeIntegration', 'hiddenPage', 'isWebView',
      'webviewTag', 'unknown'].map((name) => wf.getWebPreference(name));`,
  [node, null, false, false, false, null]],
  ['inserted style sheets', `
    const p = document.getElementById('p');
    const look = () => [getComputedStyle(p).color, getComputedStyle(p).fontSize];
    const seen = [look()];
    const user = wf.insertCSS('p { color: rgb(255, 0, 0); font-size: 31px }',
      { cssOrigin: 'user' });
    seen.push(look());
    const author = wf.insertCSS('p { color: rgb(0, 128, 0) }', { cssOrigin: 'bogus' });
    seen.push(look());
    // Removal is of author sheets only: the user's sheet stays.
    wf.removeInsertedCSS(user);
    seen.push(look());
    wf.removeInsertedCSS(author);
    wf.removeInsertedCSS(author);
    seen.push(look());
    const plain = wf.insertCSS('p { color: rgb(1, 2, 3) }', 'user');
    seen.push(look());
    wf.removeInsertedCSS(plain);
    return [seen, typeof user, user !== author];`,
  [[['rgb(0, 0, 255)', '16px'], ['rgb(0, 0, 255)', '31px'], ['rgb(0, 128, 0)', '31px'],
    ['rgb(0, 128, 0)', '31px'], ['rgb(0, 0, 255)', '31px'], ['rgb(1, 2, 3)', '31px']],
    'string', true]],
  ['script in the main world', `
    const log = [];
    const two = await wf.executeJavaScript('2', (r, e) => log.push([r, e]));
    let failure;
    await wf.executeJavaScript('throw new Error("boom")', false,
      (r, e) => log.push([r, e.message])).catch((e) => { failure = e.message; });
    const object = await wf.executeJavaScript('({ n: 1, list: [1, "a"] })');
    const fn = await wf.executeJavaScript('(() => 7)');
    const pending = await wf.executeJavaScript(
      'new Promise((resolve) => setTimeout(() => resolve("settled"), 10))');
    const withGesture = await wf.executeJavaScript('typeof document', true);
    return [two, failure, object, typeof fn, fn(), pending, withGesture,
      await wf.executeJavaScript('window.pageMark'), log];`,
  [2, kFailed, { n: 1, list: [1, 'a'] }, 'function', 7, 'settled', 'object', 'main',
    [[2, undefined], [undefined, kFailed]]]],
  ['isolated worlds', `
    let invalid;
    const calls = [];
    await wf.executeJavaScriptInIsolatedWorld(4321,
      [{ code: 'window.ran = true' }, { url: 'about:blank' }], false, '',
      (r, e) => calls.push(e.message)).catch((e) => { invalid = e.message; });
    const run = (code, ...rest) =>
      wf.executeJavaScriptInIsolatedWorld(4321, [{ code }], ...rest);
    const ran = await run('typeof ran');
    const own = await run('window.mine = 5; [typeof pageMark, document.title]');
    const kept = await run('mine');
    const copied = await run('({ deep: { x: [1] } })');
    const fn = await run('(a) => a * 3');
    const later = await run('"posted"', false, 'asynchronous');
    const several = await wf.executeJavaScriptInIsolatedWorld(4321,
      [{ code: '"first"' }, { code: '"second"' }]);
    let threw;
    await run('throw 1').catch((e) => { threw = e.message; });
    const errors = [];
    try { wf.setIsolatedWorldInfo(4321, { csp: "script-src 'none'" }); } catch (e) {
      errors.push(e.message);
    }
    wf.setIsolatedWorldInfo(4321, { name: 'Named world' });
    return [invalid, calls, ran, own, kept, copied, typeof fn, fn(2), later, several,
      threw, errors];`,
  ["Invalid 'code'", ["Invalid 'code'"], 'undefined', ['undefined', 'frames'], 5,
    { deep: { x: [1] } }, 'function', 6, 'posted', 'first', kFailed,
    ['If csp is specified, securityOrigin should also be specified']]],
  ['text at the caret', `
    const field = document.getElementById('field');
    field.focus();
    wf.insertText('abc');
    wf.insertText('dé');
    const typed = field.value;
    field.blur();
    wf.insertText('zz');
    return [typed, field.value];`,
  ['abcdé', 'abcdé']],
  ['spelling, resources and eval', `
    const errors = [];
    try { wf.setSpellCheckProvider('en-US', {}); } catch (e) { errors.push(e.message); }
    wf.setSpellCheckProvider('en-US', { spellCheck() {} });
    wf.setSpellCheckProvider('en-US', Object.create({ spellCheck: 1 }));
    const usage = wf.getResourceUsage();
    wf.clearCache();
    return [errors, wf.isWordMisspelled('hello'), wf.isWordMisspelled('helo'),
      wf.getWordSuggestions('helo').includes('hello'), wf.getWordSuggestions('hello'),
      Object.keys(usage), Object.keys(usage.images), usage.cssStyleSheets.count,
      usage.cssStyleSheets.size > 20, wf._isEvalAllowed()];`,
  [['"spellCheck" has to be defined'], false, true, true, [],
    ['images', 'scripts', 'cssStyleSheets', 'xslStyleSheets', 'fonts', 'other'],
    ['count', 'size', 'liveSize'], 1, true,
    true]],
  ['receivers and accessors', `
    const errors = [];
    for (const call of [() => wf.setName.call({}, 'x'),
      () => wf.insertCSS.call(document.body, 'p {}'), () => new wf.setName('x')]) {
      try { call(); errors.push('none'); } catch (e) { errors.push(e.constructor.name); }
    }
    let holder = wf, descriptor;
    while (!(descriptor = Object.getOwnPropertyDescriptor(holder, 'routingId'))) {
      holder = Object.getPrototypeOf(holder);
    }
    return [errors, typeof descriptor.get, descriptor.set, wf.top !== wf.top];`,
  [['TypeError', 'TypeError', 'TypeError'], 'function', undefined, true]],
  // Last: it takes the second iframe away.
  ['a frame that went away', `
    const child = wf.getFrameForSelector('iframe[name=second]');
    document.querySelector('iframe[name=second]').remove();
    const errors = [];
    for (const use of [() => child.routingId, () => child.insertCSS('p {}'),
      () => child.parent, () => child.setZoomLevel(1)]) {
      try { use(); errors.push('none'); } catch (e) { errors.push(e.message); }
    }
    let rejected;
    await child.executeJavaScript('1').catch((e) => { rejected = e.message; });
    return [errors, rejected, typeof child.getResourceUsage(),
      child.findFrameByRoutingId(wf.routingId).routingId === wf.routingId];`,
  [[tornDown('routingId'), tornDown('insertCSS'), tornDown('parent'),
    tornDown('setZoomLevel')], tornDown('executeJavaScript'), 'object', true]],
];

const configurations = [
  ['sandboxed', { sandbox: true, preload }, false],
  ['context-isolated', { sandbox: false, preload }, false],
  ['node in the main world', { nodeIntegration: true, contextIsolation: false, preload },
    true],
];

async function webFrameInEachKindOfPage() {
  for (const [kind, webPreferences, node] of configurations) {
    const contents = webContents.create(webPreferences);
    try {
      await withTimeout(contents.loadFile(path.join(pages, 'frames.html')), kind);
      await waitFor(() => contents.mainFrame.frames.length === 2, `${kind}: the iframes`);
      for (const [what, body, expected] of cases(node)) {
        const code = `(async (wf) => { ${body} })(webFrame)`;
        const got = await withTimeout(node ?
          contents.executeJavaScript(code) :
          contents.executeJavaScriptInIsolatedWorld(999, [{ code }]), `${kind}: ${what}`);
        assert.deepStrictEqual(got, expected, `${kind}: ${what}: ${JSON.stringify(got)}`);
      }
    } finally {
      contents.destroy();
    }
  }
}

// The main process's page operations, through the page's webFrame.
async function pageOperations() {
  const win = new BrowserWindow({ width: 300, height: 200, show: true });
  const contents = win.webContents;
  try {
    // Asked before the page is there: it runs in the page being loaded.
    const loading = contents.loadFile(path.join(pages, 'frames.html'));
    assert.strictEqual(await withTimeout(contents.executeJavaScript('document.title'),
      'script during the load'), 'frames');
    await withTimeout(loading, 'the page');

    const table = [
      ['6 * 7', 42],
      ['({ a: [1, { b: "c" }] })', { a: [1, { b: 'c' }] }],
      ['Promise.resolve("later")', 'later'],
      ['window.pageMark', 'main'],
      ['undefined', undefined],
    ];
    for (const [code, expected] of table) {
      assert.deepStrictEqual(await contents.executeJavaScript(code), expected, code);
    }
    await assert.rejects(contents.executeJavaScript('throw new TypeError("no")'),
      { message: kFailed });
    await assert.rejects(contents.executeJavaScript('Promise.reject(new Error("later no"))'),
      { message: 'later no' });
    // What cannot be sent back is refused, not lost.
    await assert.rejects(contents.executeJavaScript('document.body'));
    assert.strictEqual(await contents.executeJavaScript(42), 42);
    // Every script runs; the first one's value is the answer.
    assert.deepStrictEqual(await contents.executeJavaScriptInIsolatedWorld(77,
      [{ code: '[typeof pageMark]' }, { code: 'window.x = 1' }]), ['undefined']);
    assert.strictEqual(await contents.executeJavaScriptInIsolatedWorld(77,
      [{ code: 'x' }]), 1);
    await assert.rejects(contents.executeJavaScriptInIsolatedWorld(77, [{ code: 5 }]),
      { message: "Invalid 'code'" });

    await contents.executeJavaScript('document.getElementById("field").focus()');
    await contents.insertText('typed');
    assert.strictEqual(await contents.executeJavaScript(
      'document.getElementById("field").value'), 'typed');
    assert.strictEqual(await contents.setVisualZoomLevelLimits(1, 3), undefined);

    // Style sheets as the window paints them.
    await contents.loadFile(path.join(pages, 'plain.html'));
    // The window may still be on its way to the screen: no pixels yet.
    const pixel = () => {
      try {
        return captureWindow('web-frame-css').rgb(150, 150);
      } catch {
        return [];
      }
    };
    await waitFor(() => pixel().join() === '255,255,255', 'the white page');
    const key = await contents.insertCSS('html, body { background: rgb(0, 160, 0) }');
    await waitFor(() => pixel().join() === '0,160,0', 'the inserted background');
    const user = await contents.insertCSS('html, body { background: rgb(160, 0, 0) }',
      { cssOrigin: 'user' });
    // The author sheet wins over the user's, and removing goes by author
    // sheets: the user's stays, and shows once the author's is gone.
    await contents.removeInsertedCSS(user);
    await contents.executeJavaScript('new Promise(requestAnimationFrame)');
    // A capture can fail while the window's tree changes: read until one
    // gives pixels.
    let shown = [];
    await waitFor(() => (shown = pixel()).length === 3, 'a capture of the window');
    assert.deepStrictEqual(shown, [0, 160, 0]);
    await contents.removeInsertedCSS(key);
    await waitFor(() => pixel().join() === '160,0,0', 'the user sheet showing');
  } finally {
    win.destroy();
  }
}

// A renderer answering requests it was not sent settles at most its own:
// another page's pending script gets its own answer.
async function forgedAnswers() {
  const hostile = webContents.create({ nodeIntegration: true, contextIsolation: false });
  const honest = webContents.create({});
  try {
    await hostile.loadFile(path.join(pages, 'hostile.html'));
    await honest.loadFile(path.join(pages, 'frames.html'));
    const pending = honest.executeJavaScript(
      'new Promise((resolve) => setTimeout(() => resolve("real"), 300))');
    // Its own request is among those it answered first: its own answer is
    // what it forged.
    assert.strictEqual(await hostile.executeJavaScript('sprayForgedReplies(500)'),
      'forged');
    assert.strictEqual(await withTimeout(pending, 'the honest answer'), 'real');
    assert.strictEqual(await honest.executeJavaScript('1 + 1'), 2);
    assert.strictEqual(hostile.isCrashed(), false);
  } finally {
    hostile.destroy();
    honest.destroy();
  }
}

// The rest of the page's entries: its user agent (sent with its loads),
// audio, native view, heap snapshots and the accessors of subsystems that
// are not there.
async function pageEntries() {
  const http = require('node:http');
  const fs = require('node:fs');
  let agent;
  const server = http.createServer((request, response) => {
    agent = request.headers['user-agent'];
    response.end('<title>agent</title>');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const contents = webContents.create({});
  try {
    assert.match(contents.getUserAgent(), /\S/);
    contents.setUserAgent('Tester/1.0');
    assert.strictEqual(contents.getUserAgent(), 'Tester/1.0');
    assert.strictEqual(contents.userAgent, 'Tester/1.0');
    await contents.loadURL(`http://127.0.0.1:${server.address().port}/`);
    assert.strictEqual(agent, 'Tester/1.0');
    contents.userAgent = 'Other/2';
    await contents.loadURL(`http://127.0.0.1:${server.address().port}/again`);
    assert.strictEqual(agent, 'Other/2');

    // [argument, muted after]: truthiness.
    for (const [value, muted] of [[true, true], [0, false], ['no', true], [null, false]]) {
      contents.setAudioMuted(value);
      assert.strictEqual(contents.isAudioMuted(), muted, String(value));
      assert.strictEqual(contents.audioMuted, muted, String(value));
    }
    assert.throws(() => contents.setAudioMuted(), { message: 'Insufficient number of arguments.' });
    assert.strictEqual(contents.isCurrentlyAudible(), false);

    const view = contents.getNativeView();
    assert.ok(Buffer.isBuffer(view) && view.length === 8);
    assert.notStrictEqual(view.readBigUInt64LE(0), 0n);

    const file = path.join(process.env.KESTRUNE_TEST_TMP, 'page.heapsnapshot');
    assert.strictEqual(await contents.takeHeapSnapshot(file), undefined);
    assert.strictEqual(fs.readFileSync(file, 'utf8').slice(0, 12), '{"snapshot":');
    await assert.rejects(contents.takeHeapSnapshot('/no/such/dir/x.heapsnapshot'),
      { message: 'Failed to take heap snapshot with invalid file path /no/such/dir/x.heapsnapshot' });
    assert.throws(() => contents.takeHeapSnapshot(5), TypeError);

    // The page's theme colour and icons: duplicates once, in order, touch
    // icons left out; a page without a theme colour reports none.
    const facts = [];
    contents.on('did-change-theme-color', (event, color) => facts.push(['color', color]));
    contents.on('page-favicon-updated', (event, icons) => facts.push(['icons', icons]));
    await contents.loadFile(path.join(pages, 'facts.html'));
    await contents.loadFile(path.join(pages, 'plain.html'));
    const icon = (name) => new URL(`icons/${name}`, contents.getURL()).href;
    assert.deepStrictEqual(facts, [
      ['color', '#FF0000'], ['icons', [icon('a.png'), icon('b.png')]],
      ['color', null], ['icons', []],
    ]);

    assert.strictEqual(contents.hostWebContents, null);
    assert.strictEqual(contents.devToolsWebContents, null);
  } finally {
    contents.destroy();
    server.close();
  }
}

runWhenReady(async () => {
  await pageEntries();
  await webFrameInEachKindOfPage();
  await pageOperations();
  await forgedAnswers();
});
