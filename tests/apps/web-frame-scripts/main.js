'use strict';

// A frame's executeJavaScript, reload and visibilityState: script results
// as the main process gets them, in the main frame and in an iframe; the
// argument errors; calls that end with their frame, document or renderer;
// forged answers that end only their renderer; reloading one frame or the
// page; the page's visibility as its window is shown, hidden, minimized or
// made hidden.
const assert = require('node:assert');
const path = require('node:path');
const { BaseWindow, BrowserView, BrowserWindow, View, webContents } = require('kestrune');
const { runWhenReady, nextEvent, waitFor, withTimeout } = require('../support/gui');
const { rendererForgeryPath } = require('../support/renderer-forgery');

const pages = path.join(__dirname, 'pages');
const kDisposed = 'Render frame was disposed before WebFrameMain could be accessed';

// Loads the fixture (its iframe included) into `contents`; answers
// [main frame, iframe].
async function open(contents) {
  const stopped = nextEvent(contents, 'did-stop-loading');
  await withTimeout(contents.loadFile(path.join(pages, 'main.html')), 'the page');
  await withTimeout(stopped, 'the page and its iframe');
  await waitFor(() => contents.mainFrame.frames.length === 1, 'the iframe');
  return [contents.mainFrame, contents.mainFrame.frames[0]];
}

const settle = (promise) => withTimeout(promise.then(
  (value) => ({ value }), (error) => ({ error })), 'the script');

// `levels` arrays, one inside the other, around `leaf`.
const nested = (levels, leaf) => {
  let value = leaf;
  for (let i = 0; i < levels; i++) value = [value];
  return value;
};

// [code, what it settles with]. Values without a structured form
// (functions, undefined, non-finite numbers) become null, cycles null, DOM
// nodes their own enumerable properties (none), arrays and objects deeper
// than 90 levels null; thrown errors reject with their text, other thrown
// values with their value.
const kCases = [
  ['1 + 2', { value: 3 }],
  ['0.5', { value: 0.5 }],
  ['"text " + "é"', { value: 'text é' }],
  // Noncharacters are text, in values and in keys.
  ['({ "\\uffff": "\\ufdd0\\uffff" })', { value: { '\uffff': '\ufdd0\uffff' } }],
  ['({ a: 1, b: [true, null, "x"], c: { d: -2 } })', { value: { a: 1, b: [true, null, 'x'], c: { d: -2 } } }],
  ['[1, "two", { three: 3 }, []]', { value: [1, 'two', { three: 3 }, []] }],
  ['new Uint8Array([1, 2, 255])', { value: Buffer.from([1, 2, 255]) }],
  ['Promise.resolve({ ok: true })', { value: { ok: true } }],
  ['new Promise((resolve) => setTimeout(() => resolve("later"), 20))', { value: 'later' }],
  ['Promise.reject(new RangeError("nope"))', { error: 'RangeError: nope' }],
  ['Promise.reject({ code: 7 })', { error: { code: 7 } }],
  ['throw new TypeError("bad")', { error: 'TypeError: bad' }],
  ['throw 42', { error: 42 }],
  ['(() => {})', { value: null }],
  ['undefined', { value: null }],
  ['[NaN, () => 1, Symbol("s"), Infinity]', { value: [null, null, null, null] }],
  ['({ f() {}, n: 1, u: undefined })', { value: { n: 1 } }],
  ['(() => { const o = { name: "o" }; o.self = o; o.list = [o]; return o; })()',
    { value: { name: 'o', self: null, list: [null] } }],
  ['document.body', { value: {} }],
  ['(() => { let v = 1; for (let i = 0; i < 150; i++) v = [v]; return v; })()',
    { value: nested(90, null) }],
];

async function scriptResults() {
  const contents = webContents.create({ preload: path.join(pages, 'preload.js') });
  try {
    const [main, child] = await open(contents);
    for (const frame of [main, child]) {
      for (const [code, expected] of kCases) {
        const got = await settle(frame.executeJavaScript(code));
        assert.deepStrictEqual(got, expected, `${code}: ${JSON.stringify(got)}`);
      }
      const syntax = await settle(frame.executeJavaScript('syntax error ('));
      assert.match(syntax.error, /^SyntaxError: /);
      // The page's own globals (main world), not the preload's isolated
      // world.
      assert.deepStrictEqual(
        await frame.executeJavaScript('[pageGlobal, typeof preloadGlobal]'),
        [frame === main ? 'main' : 'child', 'undefined']);
    }
    // The page's error handlers never see what the caller gets.
    await main.executeJavaScript('window.errors = 0; addEventListener("error", () => errors++)');
    await settle(main.executeJavaScript('throw new Error("caught")'));
    assert.strictEqual(await main.executeJavaScript('errors'), 0);
    // A result larger than a message carries is refused, not lost; just
    // under the limit it still arrives whole.
    const tooLarge = await settle(main.executeJavaScript('"x".repeat(256 * 2 ** 20)'));
    assert.match(String(tooLarge.error),
      /^Message is too large to send \(\d+ bytes; the limit is 267386880 bytes\)$/);
    assert.strictEqual(
      await main.executeJavaScript('"x".repeat(200 * 2 ** 20).length'), 200 * 2 ** 20);
    const large = await main.executeJavaScript('"y".repeat(200 * 2 ** 20)');
    assert.strictEqual(large.length, 200 * 2 ** 20);
  } finally {
    contents.destroy();
  }
}

async function argumentErrors() {
  const contents = webContents.create({});
  try {
    const [main] = await open(contents);
    for (const flag of ['yes', undefined, 1, null]) {
      assert.throws(() => main.executeJavaScript('1', flag),
        { name: 'TypeError', message: 'userGesture must be a boolean' }, String(flag));
    }
    assert.throws(() => main.executeJavaScript(42), TypeError);
    assert.strictEqual(await main.executeJavaScript('1', true), 1);
    assert.strictEqual(await main.executeJavaScript('2', false), 2);
  } finally {
    contents.destroy();
  }
}

// Calls end when their frame, document or renderer goes, instead of
// staying pending.
async function callsEndWithTheirFrame() {
  const contents = webContents.create({});
  try {
    const [main, child] = await open(contents);
    const pending = settle(child.executeJavaScript('new Promise(() => {})'));
    await main.executeJavaScript('document.querySelector("iframe").remove()');
    assert.strictEqual((await pending).error.message, kDisposed);
    await waitFor(() => main.frames.length === 0, 'the iframe to go');
    assert.strictEqual((await settle(child.executeJavaScript('1'))).error.message, kDisposed);
    assert.throws(() => child.reload(), { message: kDisposed });
    assert.throws(() => child.visibilityState, { message: kDisposed });

    // A new document: the old one's promise can never settle.
    const beforeReload = settle(main.executeJavaScript('new Promise(() => {})'));
    contents.reload();
    assert.strictEqual((await beforeReload).error.message, kDisposed);

    await waitFor(() => !contents.isLoading(), 'the reload');
    const beforeKill = settle(main.executeJavaScript('new Promise(() => {})'));
    const gone = nextEvent(contents, 'render-process-gone');
    process.kill(main.osProcessId, 'SIGKILL');
    await withTimeout(gone, 'the renderer to end');
    assert.strictEqual((await beforeKill).error.message, kDisposed);
  } finally {
    contents.destroy();
  }
}

async function forgedAnswersEndOnlyTheirRenderer() {
  const bystander = webContents.create({});
  try {
    const [bystanderFrame] = await open(bystander);
    for (const forgery of ['malformed', 'unknown-request']) {
      const hostile = webContents.create({ nodeIntegration: true, contextIsolation: false, sandbox: false });
      try {
        const [main] = await open(hostile);
        await main.executeJavaScript(
          `require(${JSON.stringify(rendererForgeryPath)}).forgeJavaScriptReplies('${forgery}')`);
        const gone = nextEvent(hostile, 'render-process-gone');
        const answer = settle(main.executeJavaScript('1'));
        const [, details] = await withTimeout(gone, 'the forging renderer to end');
        assert.strictEqual(details.reason, 'killed', forgery);
        assert.strictEqual((await answer).error.message, kDisposed, forgery);
      } finally {
        hostile.destroy();
      }
    }
    assert.strictEqual(await bystanderFrame.executeJavaScript('pageGlobal'), 'main');
  } finally {
    bystander.destroy();
  }
}

async function reloads() {
  const contents = webContents.create({});
  try {
    const [main, child] = await open(contents);
    await main.executeJavaScript('window.mark = "kept"');
    const [mainBorn, childBorn] = [await main.executeJavaScript('born'), await child.executeJavaScript('born')];
    // Only the iframe's document is new.
    const childLoaded = nextEvent(contents, 'did-frame-finish-load');
    assert.strictEqual(child.reload(), true);
    await withTimeout(childLoaded, 'the iframe to reload');
    assert.notStrictEqual(await child.executeJavaScript('born'), childBorn);
    assert.strictEqual(main.frames[0], child);
    assert.deepStrictEqual(await main.executeJavaScript('[born, mark]'), [mainBorn, 'kept']);
    // The main frame reloads the page.
    const stopped = nextEvent(contents, 'did-stop-loading');
    assert.strictEqual(main.reload(), true);
    await withTimeout(stopped, 'the page to reload');
    assert.deepStrictEqual(await main.executeJavaScript('[born !== ' + mainBorn + ', typeof mark]'),
      [true, 'undefined']);
  } finally {
    contents.destroy();
  }
}

// [what the main process reports, what each document reports] of a window.
async function visibilityOf(win) {
  const frames = win.webContents.mainFrame.framesInSubtree;
  return [
    frames.map((frame) => frame.visibilityState),
    await Promise.all(frames.map((frame) => frame.executeJavaScript('document.visibilityState'))),
  ];
}

async function visibilityFollowsTheWindow() {
  const win = new BrowserWindow({ width: 300, height: 200 });
  try {
    await open(win.webContents);
    await waitFor(() => win.isVisible(), 'the window to show');
    const both = (state) => [[state, state], [state, state]];
    assert.deepStrictEqual(await visibilityOf(win), both('visible'));
    const hidden = nextEvent(win, 'hide');
    win.hide();
    await withTimeout(hidden, 'the window to hide');
    assert.deepStrictEqual(await visibilityOf(win), both('hidden'));
    const shown = nextEvent(win, 'show');
    win.show();
    await withTimeout(shown, 'the window to show again');
    assert.deepStrictEqual(await visibilityOf(win), both('visible'));
    const minimized = nextEvent(win, 'minimize');
    win.minimize();
    await withTimeout(minimized, 'the window to minimize');
    assert.deepStrictEqual(await visibilityOf(win), both('hidden'));
    const restored = nextEvent(win, 'restore');
    win.restore();
    await withTimeout(restored, 'the window to restore');
    assert.deepStrictEqual(await visibilityOf(win), both('visible'));
    // The document saw each change once.
    assert.deepStrictEqual(await win.webContents.mainFrame.executeJavaScript('visibility'),
      ['visible', 'hidden', 'visible', 'hidden', 'visible']);
  } finally {
    win.destroy();
  }

  // A window made hidden: its page is hidden from its first document,
  // in every renderer it moves to, unless it is to paint while hidden (the
  // default).
  for (const [options, state] of [
    [{ show: false, paintWhenInitiallyHidden: false }, 'hidden'],
    [{ show: false }, 'visible'],
  ]) {
    const hiddenWin = new BrowserWindow({ width: 300, height: 200, ...options });
    try {
      await open(hiddenWin.webContents);
      const [main] = await visibilityOf(hiddenWin);
      assert.deepStrictEqual([main, await hiddenWin.webContents.mainFrame.executeJavaScript('visibility')],
        [[state, state], [state]], JSON.stringify(options));
      // So is the renderer of the page's next site.
      const before = hiddenWin.webContents.getOSProcessId();
      await withTimeout(hiddenWin.loadURL('data:text/html,<p>Another site</p>'), 'another site');
      const frame = hiddenWin.webContents.mainFrame;
      assert.notStrictEqual(hiddenWin.webContents.getOSProcessId(), before);
      assert.deepStrictEqual([frame.visibilityState, await frame.executeJavaScript('document.visibilityState')],
        [state, state], JSON.stringify(options));
    } finally {
      hiddenWin.destroy();
    }
  }
}

// A browser view's page is seen while it is in a window that is shown.
async function browserViewsFollowTheirWindow() {
  const view = new BrowserView();
  const win = new BaseWindow({ width: 300, height: 200 });
  try {
    win.setContentView(new View());
    const [main] = await open(view.webContents);
    const states = [main.visibilityState];
    win.addBrowserView(view);
    states.push(main.visibilityState);
    const hidden = nextEvent(win, 'hide');
    win.hide();
    await withTimeout(hidden, 'the window to hide');
    states.push(main.visibilityState);
    const shown = nextEvent(win, 'show');
    win.show();
    await withTimeout(shown, 'the window to show again');
    states.push(main.visibilityState);
    win.removeBrowserView(view);
    states.push(main.visibilityState);
    assert.deepStrictEqual(states, ['hidden', 'visible', 'hidden', 'visible', 'hidden']);
    assert.deepStrictEqual(await main.executeJavaScript('visibility'),
      ['hidden', 'visible', 'hidden', 'visible', 'hidden']);
  } finally {
    win.destroy();
    view.webContents.destroy();
  }
}

runWhenReady(async () => {
  await scriptResults();
  await argumentErrors();
  await callsEndWithTheirFrame();
  await forgedAnswersEndOnlyTheirRenderer();
  await reloads();
  await visibilityFollowsTheWindow();
  await browserViewsFollowTheirWindow();
  // Quitting while a page still runs a script ends cleanly.
  const [left] = await open(webContents.create({}));
  left.executeJavaScript('new Promise(() => {})').catch(() => {});
});
