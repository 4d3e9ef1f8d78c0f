'use strict';

// Messages between pages and the main process: values structured-cloned
// in every form, invoke handlers and their precedence and error texts,
// replies, sendSync answers (late ones too, with the main process going on
// meanwhile), work a page's listener defers running at once, internal
// messages kept from the application, messages sent before the page's
// document exists, and a forged message that ends only its own renderer.
const assert = require('node:assert');
const path = require('node:path');
const { ipcMain, webContents, webFrameMain } = require('kestrune');
const { runWhenReady, nextEvent, withTimeout } = require('../support/gui');

const makeValue = require('./value');

const nodePage = () => webContents.create({
  nodeIntegration: true, contextIsolation: false, sandbox: false,
});

// Resolves with the arguments of the next `channel` message of `contents`.
function nextMessage(contents, channel) {
  return new Promise((resolve) => contents.ipc.once(channel, (...args) => resolve(args)));
}

async function open(contents) {
  const ready = nextMessage(contents, 'page-ready');
  await withTimeout(contents.loadFile(path.join(__dirname, 'page.html')), 'load');
  await withTimeout(ready, 'page-ready');
}

// Plays a scenario of page.js; resolves with the page's answer.
async function run(contents, name) {
  const done = new Promise((resolve) => {
    const listener = (event, which, answer) => {
      if (which !== name) return;
      contents.ipc.removeListener('done', listener);
      resolve(answer);
    };
    contents.ipc.on('done', listener);
  });
  contents.send('run', name);
  return withTimeout(done, `scenario ${name}`);
}

async function valuesTravelInEveryForm(contents) {
  const value = makeValue();
  const seen = [];
  const frame = contents.mainFrame;
  contents.on('ipc-message', (event, channel) => {
    if (channel === 'clone-send') seen.push('contents ipc-message');
  });
  frame.ipc.on('clone-send', () => seen.push('frame ipc'));
  contents.ipc.on('clone-send', () => seen.push('contents ipc'));
  ipcMain.once('clone-send', (event, ...args) => {
    seen.push('ipcMain');
    assert.deepStrictEqual(args, [value, 'second']);
    assert.strictEqual(event.sender, contents);
    assert.strictEqual(event.senderFrame, frame);
    assert.strictEqual(event.processId, frame.processId);
    assert.strictEqual(event.frameId, frame.routingId);
    event.reply('clone-back', value, 'extra');
    assert.strictEqual(contents.sendToFrame(frame.routingId, 'clone-back', value, 'extra'), true);
  });
  ipcMain.once('clone-sync', (event, arg) => {
    assert.deepStrictEqual(arg, value);
    event.returnValue = arg;
  });
  ipcMain.handleOnce('clone-invoke', (event, arg) => {
    assert.deepStrictEqual(arg, value);
    assert.strictEqual(event.senderFrame, frame);
    assert.strictEqual(event.reply, undefined);
    return arg;
  });
  const answer = await run(contents, 'clone');
  assert.deepStrictEqual(answer, {
    synced: true, syncedError: 'bad', invoked: true, backs: [true, true],
  });
  // The contents' own event first, then frame, contents and ipcMain.
  assert.deepStrictEqual(seen, ['contents ipc-message', 'frame ipc', 'contents ipc', 'ipcMain']);
}

async function handlersTakeTurnsAndSayWhatWentWrong(contents) {
  const frame = contents.mainFrame;
  frame.ipc.handle('all-three', () => 'frame');
  contents.ipc.handle('all-three', () => 'contents');
  ipcMain.handle('all-three', () => 'ipcMain');
  contents.ipc.handle('contents-and-main', () => 'contents');
  ipcMain.handle('contents-and-main', () => 'ipcMain');
  ipcMain.handle('main-only', async () => 'ipcMain');
  ipcMain.handleOnce('once', (event, n) => n * 2);
  ipcMain.handle('throws', () => { throw new Error('boom'); });
  ipcMain.handle('rejects', () => Promise.reject(new TypeError('late boom')));
  ipcMain.handle('args', (event, ...args) => args);
  // An answer that cannot be cloned is an error answer, at once.
  ipcMain.handle('unclonable', () => () => {});

  assert.throws(() => ipcMain.handle('main-only', () => {}),
    { name: 'Error', message: "Attempted to register a second handler for 'main-only'" });
  assert.throws(() => frame.ipc.handle('all-three', () => {}),
    { message: "Attempted to register a second handler for 'all-three'" });
  assert.throws(() => ipcMain.handle('no-function', 'text'),
    { name: 'TypeError', message: "Expected handler to be a function, but found type 'string'" });
  // A detached handle still registers on its own emitter.
  const { handle } = contents.ipc;
  handle('detached', () => 1);
  assert.ok(contents.ipc._invokeHandlers.has('detached'));

  const answer = await run(contents, 'handlers');
  assert.deepStrictEqual(answer, {
    precedence: [
      { result: 'frame' }, { result: 'contents' }, { result: 'ipcMain' },
      { error: "Error invoking remote method 'nobody': Error: No handler registered for 'nobody'" },
    ],
    once: [
      { result: 4 },
      { error: "Error invoking remote method 'once': Error: No handler registered for 'once'" },
    ],
    throws: { error: "Error invoking remote method 'throws': Error: boom" },
    rejects: { error: "Error invoking remote method 'rejects': TypeError: late boom" },
    args: { result: [1, 'b', [3]] },
    unclonable: { error: "Error invoking remote method 'unclonable': Error: An object could not be cloned." },
  });

  // After removeHandler the channel takes a handler again.
  ipcMain.removeHandler('main-only');
  ipcMain.removeHandler('never-registered');
  ipcMain.handle('main-only', () => 'again');
  for (const channel of ['all-three', 'contents-and-main', 'main-only', 'throws', 'rejects', 'args', 'unclonable']) {
    ipcMain.removeHandler(channel);
  }
}

async function syncAnswersMayComeLate(contents, other) {
  // The page blocks in sendSync; the main process keeps serving another
  // page meanwhile and answers afterwards.
  let held;
  ipcMain.once('answered-late', (event) => { held = event; });
  ipcMain.once('answered-undefined', (event) => { event.returnValue = undefined; });
  const answer = run(contents, 'sync');
  await withTimeout((async () => { while (!held) await new Promise((r) => setTimeout(r, 10)); })(), 'held');
  const frame = other.mainFrame;
  frame.ipc.handleOnce('while-blocked', () => 'served');
  const served = await run(other, 'handlers-free');
  assert.deepStrictEqual(served, { result: 'served' });
  held.returnValue = { late: [1, 2] };
  // A second answer is not sent.
  assert.strictEqual(held._replyChannel.sendReply('again'), false);
  assert.deepStrictEqual(await answer, { late: { late: [1, 2] }, unset: undefined });
}

// Work a page's listener defers (an await, a microtask, a tick) runs when
// the message has been delivered, not at some later unrelated event: it
// reaches the main process before the answer to the next message.
async function deferredWorkRunsBeforeTheNextMessage(contents) {
  const heard = [];
  let listener;
  const all = new Promise((resolve) => {
    listener = (event, what) => {
      heard.push(what);
      if (what === 'next message') resolve();
    };
    contents.ipc.on('deferred', listener);
  });
  contents.send('defer');
  contents.send('after-defer');
  await withTimeout(all, 'the answer to the next message');
  contents.ipc.removeListener('deferred', listener);
  assert.deepStrictEqual(heard, ['tick', 'await', 'microtask', 'next message']);
}

async function internalMessagesStayInTheFramework(contents) {
  const heard = [];
  const record = (where) => (event, ...args) => heard.push([where, ...args]);
  contents.on('ipc-message', (event, channel, ...args) => {
    if (channel === 'probe') heard.push(['contents ipc-message', ...args]);
  });
  contents.ipc.on('probe', record('contents ipc'));
  contents.mainFrame.ipc.on('probe', record('frame ipc'));
  const arrived = new Promise((resolve) => ipcMain.once('probe', (event, ...args) => {
    heard.push(['ipcMain', ...args]);
    resolve();
  }));
  await run(contents, 'internal');
  await withTimeout(arrived, 'the application message');
  assert.deepStrictEqual(heard, [
    ['contents ipc-message', 'application'], ['frame ipc', 'application'],
    ['contents ipc', 'application'], ['ipcMain', 'application'],
  ]);
}

async function theFrameworkAnswersItsOwnRequests(contents) {
  const heard = [];
  ipcMain.on('BROWSER_CLIPBOARD_SYNC', () => heard.push('application'));
  assert.deepStrictEqual(await run(contents, 'framework'), {
    memory: true,
    clipboardError: 'Invalid method: noSuchMethod',
    clipboard: 'function',
    nodeIntegration: true,
  });
  assert.deepStrictEqual(heard, []);
}

async function sendingToFrames(contents) {
  const frame = contents.mainFrame;
  assert.strictEqual(webFrameMain.fromId(frame.processId, frame.routingId), frame);
  assert.strictEqual(webFrameMain.fromId(frame.processId, 987654), undefined);
  assert.strictEqual(contents.sendToFrame(987654, 'x'), false);
  assert.strictEqual(contents.sendToFrame([frame.processId, 987654], 'x'), false);
  for (const bad of [[1, 2, 3], '1', null, [1, '2'], undefined]) {
    assert.throws(() => contents.sendToFrame(bad, 'x'), {
      message: 'Missing required frame argument (must be number or [processId, frameId])',
    });
  }
  assert.throws(() => frame.send(7), { name: 'TypeError', message: 'Missing required channel argument' });
  assert.throws(() => contents.send(), { name: 'TypeError', message: 'Missing required channel argument' });
  // What cannot be cloned is reported, not thrown.
  const errors = [];
  const original = console.error;
  console.error = (...args) => errors.push(args.join(''));
  try {
    frame.send('x', () => {});
  } finally {
    console.error = original;
  }
  assert.deepStrictEqual(errors, ['Error sending from webFrameMain: Error: Failed to serialize arguments']);
  assert.strictEqual(frame.top, frame);
  assert.strictEqual(frame.parent, null);
  assert.deepStrictEqual(frame.frames, []);
  assert.deepStrictEqual(frame.framesInSubtree, [frame]);
  assert.strictEqual(frame.url, contents.getURL());
  assert.strictEqual(frame.name, '');
  assert.ok(frame.osProcessId > 0 && frame.osProcessId !== process.pid);
  assert.strictEqual(frame.ipc, frame.ipc);
  assert.notStrictEqual(frame.ipc, contents.ipc);
}

// A cross-site navigation moves the frame to another renderer: its object
// stays the same, sends reach the new document, and it tells dom-ready.
async function theFrameObjectFollowsItsFrameAcrossProcesses() {
  const contents = nodePage();
  try {
    await open(contents);
    const frame = contents.mainFrame;
    const before = [frame.processId, frame.osProcessId];
    const domReady = nextEvent(frame, 'dom-ready');
    const page = "<script>const { ipcRenderer } = require('kestrune');" +
      "ipcRenderer.on('ping', (event, n) => ipcRenderer.send('pong', n + 1));</script>";
    await withTimeout(contents.loadURL(`data:text/html,${encodeURIComponent(page)}`), 'data page');
    await withTimeout(domReady, 'dom-ready');
    assert.strictEqual(contents.mainFrame, frame);
    assert.notDeepStrictEqual([frame.processId, frame.osProcessId], before);
    const pong = nextMessage(contents, 'pong');
    frame.send('ping', 1);
    const [event, n] = await withTimeout(pong, 'pong');
    assert.strictEqual(n, 2);
    assert.strictEqual(event.senderFrame, frame);
  } finally {
    contents.destroy();
  }
}

async function earlyMessagesWaitForTheDocument() {
  // The preload listens before the document exists.
  const contents = webContents.create({
    nodeIntegration: true, contextIsolation: false, sandbox: false,
    preload: path.join(__dirname, 'preload.js'),
  });
  try {
    const loading = open(contents);
    contents.send('early', 1, { two: 2 });
    contents.send('early', 3);
    await loading;
    assert.deepStrictEqual(await run(contents, 'early'), {
      early: [[1, { two: 2 }], [3]],
      preloadSaw: { type: 'renderer', hasDocumentElement: false },
    });
  } finally {
    contents.destroy();
  }
}

async function aFailingPreloadIsReported() {
  const contents = webContents.create({
    nodeIntegration: true, contextIsolation: false, sandbox: false,
    preload: path.join(__dirname, 'failing-preload.js'),
  });
  try {
    const reported = nextEvent(contents, 'preload-error');
    await open(contents);
    const [, preloadPath, error] = await withTimeout(reported, 'preload-error');
    assert.strictEqual(preloadPath, path.join(__dirname, 'failing-preload.js'));
    assert.strictEqual(error.message, 'preload fails');
    // The page still loads, after the preload.
    assert.deepStrictEqual(await run(contents, 'early'), { early: undefined, preloadSaw: undefined });
  } finally {
    contents.destroy();
  }
}

async function aForgedMessageEndsOnlyItsRenderer() {
  const contents = nodePage();
  await open(contents);
  const frame = contents.mainFrame;
  const gone = nextEvent(contents, 'render-process-gone');
  contents.send('run', 'forge');
  const [, details] = await withTimeout(gone, 'render-process-gone');
  assert.strictEqual(details.reason, 'killed');
  // The frame object outlives its frame and says so.
  assert.strictEqual(frame.frameTreeNodeId > 0, true);
  assert.throws(() => frame.url, { message: 'Render frame was disposed before WebFrameMain could be accessed' });
  contents.destroy();

  const next = nodePage();
  try {
    await open(next);
    next.mainFrame.ipc.handleOnce('while-blocked', () => 'fine');
    assert.deepStrictEqual(await run(next, 'handlers-free'), { result: 'fine' });
  } finally {
    next.destroy();
  }
}

runWhenReady(async () => {
  const contents = nodePage();
  const other = nodePage();
  await Promise.all([open(contents), open(other)]);
  await valuesTravelInEveryForm(contents);
  await handlersTakeTurnsAndSayWhatWentWrong(contents);
  await syncAnswersMayComeLate(contents, other);
  await deferredWorkRunsBeforeTheNextMessage(contents);
  await internalMessagesStayInTheFramework(contents);
  await theFrameworkAnswersItsOwnRequests(contents);
  await sendingToFrames(contents);
  contents.destroy();
  other.destroy();
  await theFrameObjectFollowsItsFrameAcrossProcesses();
  await earlyMessagesWaitForTheDocument();
  await aFailingPreloadIsReported();
  await aForgedMessageEndsOnlyItsRenderer();
});
