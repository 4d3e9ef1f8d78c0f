'use strict';

// The page object: ids and lookups, kinds from options, the destroyed
// rules, and every prototype method's receiver and argument rules in one
// table. Each failing row prints a line; any failure fails the test.
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const v8 = require('node:v8');
const vm = require('node:vm');
const { app, webContents, BaseWindow } = require('kestrune');
const { runWhenReady, nextEvent, withTimeout } = require('../support/gui');

// The binding layer names the failing value by its type.
const conversion = (index, type) =>
  new RegExp(`^Error processing argument at index ${index}, conversion failure from ${type}$`);
const INSUFFICIENT = /^Insufficient number of arguments\.$/;
const DESTROYED = /^Object has been destroyed$/;
const throws = (message) => ({ throws: message });

const page = path.join(__dirname, 'page.html');

// [label, call(contents) => result, expected]; `expected` is a value
// compared deeply or throws(TypeError message).
const rows = [
  // Kinds and flags of the default creation.
  ['getType of create()', (w) => w.getType(), 'window'],
  ['isOffscreen of create()', (w) => w.isOffscreen(), false],
  ['backgroundThrottling starts on', (w) => [w.getBackgroundThrottling(), w.backgroundThrottling], [true, true]],
  ['setBackgroundThrottling(0) takes truthiness', (w) => { w.setBackgroundThrottling(0); return w.backgroundThrottling; }, false],
  ['backgroundThrottling property sets', (w) => { w.backgroundThrottling = false; w.backgroundThrottling = 'yes'; return w.getBackgroundThrottling(); }, true],
  ['setBackgroundThrottling()', (w) => w.setBackgroundThrottling(), throws(INSUFFICIENT)],
  // Identity.
  ['id is read-only', (w) => { const id = w.id; return [Reflect.set(w, 'id', 999), w.id === id]; }, [false, true]],
  ['id is an own property', (w) => Object.getOwnPropertyDescriptor(w, 'id').writable, false],
  ['equal to itself', (w) => w.equal(w), true],
  ['equal to another page', (w) => { const o = webContents.create(); try { return w.equal(o); } finally { o.destroy(); } }, false],
  ['equal(undefined)', (w) => w.equal(undefined), throws(conversion(0, 'undefined'))],
  ['equal({})', (w) => w.equal({}), throws(conversion(0, 'object'))],
  ['equal()', (w) => w.equal(), throws(INSUFFICIENT)],
  ['equal(a window)', (w) => { const b = new BaseWindow({ show: false }); try { return w.equal(b); } finally { b.destroy(); } }, throws(conversion(0, 'object'))],
  // State of a page that loaded nothing.
  ['getURL before any load', (w) => w.getURL(), ''],
  ['getTitle before any load', (w) => w.getTitle(), ''],
  ['isLoading before any load', (w) => w.isLoading(), false],
  ['isLoadingMainFrame before any load', (w) => w.isLoadingMainFrame(), false],
  ['isWaitingForResponse before any load', (w) => w.isWaitingForResponse(), false],
  ['isCrashed before any load', (w) => w.isCrashed(), false],
  ['isFocused without a window', (w) => w.isFocused(), false],
  ['getOwnerBrowserWindow without a window', (w) => w.getOwnerBrowserWindow(), null],
  ['length is a method', (w) => [typeof w.length, w.length()], ['function', 0]],
  ['getActiveIndex of no history', (w) => w.getActiveIndex(), -1],
  ['canGoBack of no history', (w) => [w.canGoBack(), w.canGoForward()], [false, false]],
  ['goBack of no history does nothing', (w) => [w.goBack(), w.goForward(), w.getActiveIndex()], [undefined, undefined, -1]],
  ['canGoToOffset(1)', (w) => w.canGoToOffset(1), false],
  ['canGoToIndex(-1)', (w) => w.canGoToIndex(-1), false],
  ['goToIndex(-1) does nothing', (w) => w.goToIndex(-1), undefined],
  ['goToIndex()', (w) => w.goToIndex(), throws(INSUFFICIENT)],
  ['goToIndex(1.5)', (w) => w.goToIndex(1.5), throws(conversion(0, 'number'))],
  ['goToIndex("2")', (w) => w.goToIndex('2'), throws(conversion(0, 'string'))],
  ['goToOffset(null)', (w) => w.goToOffset(null), throws(conversion(0, 'null'))],
  ['canGoToOffset(2 ** 31)', (w) => w.canGoToOffset(2 ** 31), throws(conversion(0, 'number'))],
  ['clearHistory of no history', (w) => w.clearHistory(), undefined],
  ['_loadURL(5, {})', (w) => w._loadURL(5, {}), throws(conversion(0, 'number'))],
  ['_loadURL("about:blank", 5)', (w) => w._loadURL('about:blank', 5), throws(conversion(1, 'number'))],
  // Every failure is tried: the last one is what the caller hears.
  ['_loadURL(5)', (w) => w._loadURL(5), throws(INSUFFICIENT)],
  ['setIgnoreMenuShortcuts()', (w) => w.setIgnoreMenuShortcuts(), throws(INSUFFICIENT)],
  ['setIgnoreMenuShortcuts(1)', (w) => w.setIgnoreMenuShortcuts(1), undefined],
  ['setImageAnimationPolicy(3)', (w) => w.setImageAnimationPolicy(3), throws(conversion(0, 'number'))],
  ['setImageAnimationPolicy("noAnimation")', (w) => w.setImageAnimationPolicy('noAnimation'), undefined],
  ['showDefinitionForSelection', (w) => w.showDefinitionForSelection(), undefined],
  ['close("now") is close()', (w) => w.close('now'), undefined],
  ['getProcessId before any load', (w) => Number.isInteger(w.getProcessId()), true],
  ['getLastWebPreferences of no options', (w) => {
    const p = w.getLastWebPreferences();
    return [p.contextIsolation, p.nodeIntegration, p.sandbox];
  }, [true, false, true]],
  ['_getPreloadPaths of no preload', (w) => w._getPreloadPaths(), []],
  ['mainFrame is read-only', (w) => { const f = w.mainFrame; return [Reflect.set(w, 'mainFrame', null), w.mainFrame === f]; }, [false, true]],
  ['mainFrame is the same object each time', (w) => w.mainFrame === w.mainFrame, true],
  ['forcefullyCrashRenderer of no renderer', (w) => w.forcefullyCrashRenderer(), undefined],
  // Receivers.
  ['getURL on a plain object', (w) => w.getURL.call({}), throws(DESTROYED)],
  ['getURL on a window', (w) => {
    const b = new BaseWindow({ show: false });
    try { return w.getURL.call(b); } finally { b.destroy(); }
  }, throws(conversion(-1, 'undefined'))],
  ['isDestroyed on a plain object', (w) => w.isDestroyed.call({}), true],
  ['isDestroyed on a window', (w) => { const b = new BaseWindow({ show: false }); try { return w.isDestroyed.call(b); } finally { b.destroy(); } }, false],
  ['isDestroyed of a live page', (w) => w.isDestroyed(), false],
];

function checkRow([label, call, expected], contents) {
  let result;
  try {
    result = call(contents);
  } catch (error) {
    if (expected && expected.throws) {
      assert.ok(error instanceof TypeError, `${label}: ${error} is not a TypeError`);
      assert.match(error.message, expected.throws, label);
      return;
    }
    throw new Error(`${label}: threw ${error.stack}`);
  }
  if (expected && expected.throws) throw new Error(`${label}: returned ${JSON.stringify(result)} instead of throwing`);
  assert.deepStrictEqual(result, expected, label);
}

async function checkRows() {
  const failures = [];
  for (const row of rows) {
    const contents = webContents.create();
    try {
      checkRow(row, contents);
    } catch (error) {
      failures.push(error.message);
    } finally {
      if (!contents.isDestroyed()) contents.destroy();
    }
  }
  if (failures.length) throw new Error(`${failures.length} rows failed:\n${failures.join('\n')}`);
}

// The prototype's own entries, in the order they are installed.
const PROTOTYPE = [
  'isDestroyed', 'destroy', 'close', 'getBackgroundThrottling', 'setBackgroundThrottling',
  'getProcessId', 'getOSProcessId', 'equal', '_loadURL', 'reload', 'reloadIgnoringCache',
  'getURL', 'getTitle', 'isLoading', 'isLoadingMainFrame', 'isWaitingForResponse', 'stop',
  'canGoBack', 'goBack', 'canGoForward', 'goForward', 'canGoToOffset', 'goToOffset',
  'canGoToIndex', 'goToIndex', 'getActiveIndex', 'clearHistory', 'length', 'isCrashed',
  'forcefullyCrashRenderer', 'setIgnoreMenuShortcuts', 'focus', 'isFocused', 'isOffscreen',
  'setZoomLevel', 'getZoomLevel', 'setZoomFactor', 'getZoomFactor',
  'getType', '_getPreloadPaths', 'getLastWebPreferences', 'getOwnerBrowserWindow',
  'showDefinitionForSelection', 'setImageAnimationPolicy', '_getProcessMemoryInfo', 'id',
  'mainFrame',
];

function checkPrototypeAndSetUp() {
  const contents = webContents.create();
  const prototype = Object.getPrototypeOf(contents);
  const native = Object.getOwnPropertyNames(prototype).filter((name) => PROTOTYPE.includes(name));
  assert.deepStrictEqual(native, PROTOTYPE);
  for (const name of ['id', 'mainFrame']) {
    const descriptor = Object.getOwnPropertyDescriptor(prototype, name);
    assert.ok(descriptor.get && !descriptor.set, `${name} is a getter only`);
  }
  for (const name of ['loadURL', 'loadFile', '_init']) {
    assert.strictEqual(typeof prototype[name], 'function', name);
  }
  assert.ok(contents instanceof require('events').EventEmitter, 'pages are event emitters');
  contents.destroy();

  // The page's own preload script is the one its renderer asks for.
  const withPreload = webContents.create({ preload: '/p.js' });
  const preloadPaths = withPreload._getPreloadPaths();
  withPreload.destroy();
  assert.deepStrictEqual(preloadPaths, ['/p.js']);
}

async function checkIdsAndLookups() {
  const created = [];
  const onCreated = (event, contents) => created.push([event.sender === contents, event.defaultPrevented, contents]);
  app.on('web-contents-created', onCreated);
  const first = webContents.create();
  const second = webContents.create({});
  assert.ok(Number.isInteger(first.id) && first.id > 0);
  assert.strictEqual(second.id, first.id + 1, 'ids count up');
  assert.strictEqual(webContents.fromId(first.id), first);
  assert.strictEqual(webContents.fromId(second.id), second);
  assert.strictEqual(webContents.fromId(2 ** 30), undefined);
  assert.strictEqual(webContents.fromId('1'), undefined, 'a non-integer id finds nothing');
  const all = webContents.getAllWebContents();
  assert.ok(all.includes(first) && all.includes(second));
  assert.deepStrictEqual(created.slice(-2), [[true, false, first], [true, false, second]],
    'web-contents-created names each new page as its sender');
  app.removeListener('web-contents-created', onCreated);
  created.length = 0;
  assert.strictEqual(webContents.fromFrame(first.mainFrame), first, 'fromFrame of the main frame');
  assert.strictEqual(webContents.fromFrame({}), undefined);
  assert.strictEqual(webContents.getFocusedWebContents(), null, 'no page has the focus');

  // Destruction: will-destroy, then destroyed, then the object reads as
  // destroyed and its id is gone for good.
  const events = [];
  const id = first.id;
  const frame = first.mainFrame;
  first.on('will-destroy', () => events.push(['will-destroy', first.isDestroyed()]));
  first.on('destroyed', () => events.push(['destroyed', first.isDestroyed(), webContents.fromId(id),
    webContents.fromFrame(frame)]));
  first.destroy();
  assert.deepStrictEqual(events, [], 'destroy() is deferred');
  await withTimeout(nextEvent(first, 'destroyed'), 'destroyed');
  assert.deepStrictEqual(events, [['will-destroy', false], ['destroyed', true, undefined, undefined]]);
  assert.strictEqual(first.isDestroyed(), true);
  assert.throws(() => first.getURL(), { name: 'TypeError', message: 'Object has been destroyed' });
  assert.throws(() => first.id = 5, TypeError, 'the own id stays');
  assert.strictEqual(first.id, id, 'the id stays readable');
  assert.throws(() => first.mainFrame, { message: 'Object has been destroyed' });
  assert.ok(!webContents.getAllWebContents().includes(first));
  assert.strictEqual(webContents.fromFrame(frame), undefined, 'the frame of a destroyed page');
  second.destroy();

  // A page that no script holds any more goes with its object, quietly.
  v8.setFlagsFromString('--expose-gc');
  const gc = vm.runInNewContext('gc');
  let dropped = [webContents.create(), webContents.create()].map((contents) => contents.id);
  for (let i = 0; i < 5 && dropped.some((droppedId) => webContents.fromId(droppedId)); i++) {
    gc();
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  assert.deepStrictEqual(dropped.map((droppedId) => webContents.fromId(droppedId)), [undefined, undefined]);
  dropped = null;
  assert.throws(() => first.destroy(), { message: 'Object has been destroyed' });
}

async function checkKinds() {
  const kinds = [
    [{}, 'window', false],
    [{ type: 'browserView' }, 'browserView', false],
    [{ type: 'backgroundPage' }, 'backgroundPage', false],
    [{ type: 'remote' }, 'window', false],
    [{ type: 'no such kind' }, 'window', false],
    [{ type: 5 }, 'window', false],
    [{ offscreen: true, type: 'webview' }, 'offscreen', true],
    [{ offscreen: 1 }, 'offscreen', true],
    [{ offscreen: undefined }, 'window', false],
    [{ type: 'webview' }, 'webview', false],
  ];
  for (const [options, type, offscreen] of kinds) {
    const contents = webContents.create(options);
    try {
      assert.deepStrictEqual([contents.getType(), contents.isOffscreen()], [type, offscreen],
        JSON.stringify(options));
    } finally {
      contents.destroy();
    }
  }
  for (const options of [{ backgroundThrottling: 0 }, { backgroundThrottling: undefined }]) {
    const contents = webContents.create(options);
    assert.strictEqual(contents.getBackgroundThrottling(), false, JSON.stringify(options));
    contents.destroy();
  }
  const sample = webContents.create();
  const Constructor = sample.constructor;
  sample.destroy();
  assert.strictEqual(Constructor.name, 'WebContents');
  assert.throws(() => new Constructor(), { name: 'TypeError', message: INSUFFICIENT });
  assert.throws(() => new Constructor('x'), { name: 'TypeError', message: conversion(0, 'string') });
  assert.throws(() => Constructor({}), /^Error: Requires constructor call$/);
  // An exception of _init goes to uncaughtException, and the object is made.
  const init = Constructor.prototype._init;
  const caught = [];
  const listeners = process.listeners('uncaughtException');
  process.removeAllListeners('uncaughtException');
  process.on('uncaughtException', (error) => caught.push(error.message));
  Constructor.prototype._init = function () { init.call(this); throw new Error('init failed'); };
  let made;
  try {
    made = webContents.create();
  } finally {
    Constructor.prototype._init = init;
    process.removeAllListeners('uncaughtException');
    for (const listener of listeners) process.on('uncaughtException', listener);
  }
  assert.deepStrictEqual(caught, ['init failed']);
  assert.strictEqual(webContents.fromId(made.id), made);
  made.destroy();
}

// A default page is sandboxed; its renderer starts (also under a browser
// that runs as root without the sandbox) and is told both that its page is
// sandboxed and that there is no sandbox around it.
async function checkSandboxedRenderer() {
  const contents = webContents.create();
  try {
    await withTimeout(contents.loadFile(page), 'the page to load');
    assert.strictEqual(contents.getTitle(), 'Page');
    const pid = contents.getOSProcessId();
    assert.ok(pid > 0 && pid !== process.pid, `renderer pid ${pid}`);
    const argv = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0');
    assert.ok(argv.includes('--type=renderer'), argv.join(' '));
    assert.ok(argv.includes('--enable-sandbox'), 'the page is sandboxed');
    if (process.getuid() === 0) {
      assert.ok(argv.includes('--no-sandbox'), 'a root browser says it has no sandbox');
    }
    assert.ok(contents.getProcessId() > 0);
    const memory = await contents._getProcessMemoryInfo();
    assert.ok(memory.residentSet > 0 && memory.private > 0 && memory.private <= memory.residentSet,
      JSON.stringify(memory));
  } finally {
    contents.destroy();
  }
}

// What a page sends reaches the page object as the internal events the
// framework's message modules listen to, with the sender frame and a reply
// channel for the messages that wait for one.
async function checkMessageEvents() {
  const contents = webContents.create({ nodeIntegration: true, contextIsolation: false });
  try {
    const seen = [];
    contents.on('-ipc-message', (event, internal, channel, args) => {
      if (internal) return;  // the framework's own requests
      seen.push(['message', internal, channel, args, event.frameId, event.processId, '_replyChannel' in event]);
    });
    contents.on('-ipc-message-sync', (event, internal, channel, args) => {
      if (internal) return;  // the framework's own requests
      seen.push(['sync', internal, channel, args]);
      assert.strictEqual(event._replyChannel.sendReply(`${args[0]} answered`), true);
      assert.strictEqual(event._replyChannel.sendReply('twice'), false, 'a reply goes once');
    });
    contents.on('-ipc-invoke', (event, internal, channel, args) => {
      if (internal) return;  // the framework's own requests
      seen.push(['invoke', internal, channel, args]);
    });
    // Invocations are answered by their handler; one handler never answers.
    contents.ipc.handle('invoke', (event, n) => n * 2);
    contents.ipc.handle('unanswered', () => new Promise(() => {}));
    const message = (name) => new Promise((resolve) => contents.on('-ipc-message', (event, internal, channel, args) => {
      if (channel === name) resolve(args);
    }));
    const results = message('results');
    const unanswered = message('unanswered');
    await withTimeout(contents.loadFile(path.join(__dirname, 'messages.html')), 'the messages page');
    assert.deepStrictEqual(await withTimeout(results, 'the results'), ['question answered', 42]);
    const frame = contents.mainFrame;
    assert.ok(frame, 'the page has a main frame');
    const processId = contents.getProcessId();
    assert.deepStrictEqual(seen.slice(0, 3), [
      ['message', false, 'plain', [{ nested: [1, 'two'] }, new Uint8Array([3])],
        seen[0][4], processId, false],
      ['sync', false, 'sync', ['question']],
      ['invoke', false, 'invoke', [21]],
    ]);
    assert.ok(Number.isInteger(seen[0][4]) && seen[0][4] > 0, `frameId ${seen[0][4]}`);

    // A request nobody answers is answered once its event is collected, so
    // the page does not wait for ever.
    v8.setFlagsFromString('--expose-gc');
    const gc = vm.runInNewContext('gc');
    let answer;
    unanswered.then((args) => { answer = args; });
    for (let i = 0; i < 50 && !answer; i++) {
      gc();
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    assert.deepStrictEqual(answer, ["Error invoking remote method 'unanswered': reply was never sent"]);
  } finally {
    contents.destroy();
  }
}

runWhenReady(async () => {
  checkPrototypeAndSetUp();
  await checkRows();
  await checkKinds();
  await checkIdsAndLookups();
  await checkSandboxedRenderer();
  await checkMessageEvents();
});
