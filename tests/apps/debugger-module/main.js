'use strict';

// webContents.debugger: attaching and its errors, sendCommand's answers
// and rejections, events with their session ids, a pause kept serviced,
// detaching with commands pending, the page going away, and a session that
// follows its page into a new renderer.
const assert = require('node:assert');
const http = require('node:http');
const { BrowserWindow } = require('kestrune');
const { runWhenReady, nextEvent, waitFor, withTimeout } = require('../support/gui');
const { rendererForgeryPath } = require('../support/renderer-forgery');

const PAGE = 'data:text/html,<title>debuggee</title><p id=p>text</p>';

async function attaching(dbg) {
  assert.strictEqual(dbg.isAttached(), false);
  await assert.rejects(dbg.sendCommand('Runtime.evaluate', { expression: '1' }),
    { message: 'No target available' });
  assert.throws(() => dbg.attach('0.9'),
    { name: 'TypeError', message: 'Requested protocol version is not supported' });
  assert.strictEqual(dbg.isAttached(), false);
  // A version that is not a string is not checked.
  dbg.attach(5);
  assert.strictEqual(dbg.isAttached(), true);
  assert.throws(() => dbg.attach('1.3'),
    { name: 'TypeError', message: 'Debugger is already attached to the target' });
  dbg.detach();
  assert.strictEqual(dbg.isAttached(), false);
  dbg.attach('1.3');
  assert.strictEqual(dbg.isAttached(), true);
}

async function commands(dbg) {
  const rejections = [
    [[5], 'Invalid method'],
    [[undefined], 'Invalid method'],
    [['Runtime.evaluate', { expression: '1' }, ''], 'Empty session id is not allowed'],
    [['Runtime.evaluate', { expression: '1' }, 'abc'], 'Session with given id not found.'],
    [['Nope.nothing'], "'Nope.nothing' wasn't found"],
    // An empty method is sent like any other.
    [[''], "'' wasn't found"],
    // Parameters that are not an object are left out: the command then
    // lacks its expression.
    [['Runtime.evaluate', 'expression'], 'Invalid parameters'],
  ];
  for (const [args, message] of rejections) {
    await assert.rejects(dbg.sendCommand(...args), { message }, JSON.stringify(args).slice(0, 80));
  }
  // A third argument that is not a string is no session id.
  const plain = await dbg.sendCommand('Runtime.evaluate', { expression: '6 * 7' }, 12);
  assert.deepStrictEqual(plain, { result: { type: 'number', value: 42, description: '42' } });

  // Back to back: each promise gets its own command's answer, whichever
  // comes first.
  const slow = dbg.sendCommand('Runtime.evaluate', {
    expression: 'new Promise(r => setTimeout(() => r("slow"), 200))', awaitPromise: true,
  });
  const fast = dbg.sendCommand('Runtime.evaluate', { expression: '"fast"' });
  const order = [];
  slow.then(() => order.push('slow'));
  fast.then(() => order.push('fast'));
  assert.strictEqual((await slow).result.value, 'slow');
  assert.strictEqual((await fast).result.value, 'fast');
  assert.deepStrictEqual(order, ['fast', 'slow']);
  // A command without a result resolves with an empty object.
  assert.deepStrictEqual(await dbg.sendCommand('Runtime.enable'), {});
}

async function events(dbg) {
  const messages = [];
  const listener = (event, method, params, sessionId) => messages.push({ method, params, sessionId });
  dbg.on('message', listener);
  await dbg.sendCommand('Runtime.evaluate', { expression: 'console.warn("careful", 3)' });
  await waitFor(() => messages.some((m) => m.method === 'Runtime.consoleAPICalled'), 'the console event');
  const call = messages.find((m) => m.method === 'Runtime.consoleAPICalled');
  assert.strictEqual(call.params.type, 'warning');
  assert.deepStrictEqual(call.params.args.map((a) => a.value), ['careful', 3]);
  assert.strictEqual(call.sessionId, '');
  dbg.removeListener('message', listener);
}

async function pausing(dbg) {
  await dbg.sendCommand('Debugger.enable');
  const paused = new Promise((resolve) => {
    const listener = (event, method, params) => {
      if (method !== 'Debugger.paused') return;
      dbg.removeListener('message', listener);
      resolve(params);
    };
    dbg.on('message', listener);
  });
  await dbg.sendCommand('Runtime.evaluate',
    { expression: 'setTimeout(() => { window.step = 1; debugger; window.step = 2; })' });
  const { callFrames, reason } = await withTimeout(paused, 'the pause');
  assert.strictEqual(reason, 'other');
  const seen = await dbg.sendCommand('Debugger.evaluateOnCallFrame',
    { callFrameId: callFrames[0].callFrameId, expression: 'window.step' });
  assert.strictEqual(seen.result.value, 1);
  await dbg.sendCommand('Debugger.resume');
  await waitFor(async () => (await dbg.sendCommand('Runtime.evaluate',
    { expression: 'window.step' })).result.value === 2, 'the page to go on');
  await dbg.sendCommand('Debugger.disable');
}

async function detaching(dbg) {
  const never = { expression: 'new Promise(() => {})', awaitPromise: true };
  const first = dbg.sendCommand('Runtime.evaluate', never);
  const second = dbg.sendCommand('Runtime.evaluate', never);
  const detached = nextEvent(dbg, 'detach');
  const settled = [];
  first.catch((e) => settled.push(['first', e.message]));
  second.catch((e) => settled.push(['second', e.message]));
  dbg.detach();
  const [, reason] = await detached;
  assert.strictEqual(reason, 'target closed');
  await Promise.allSettled([first, second]);
  assert.deepStrictEqual(settled, [
    ['first', 'target closed while handling command'],
    ['second', 'target closed while handling command'],
  ]);
  assert.strictEqual(dbg.isAttached(), false);
  // Detaching again does nothing; attaching again works.
  dbg.detach();
  dbg.attach();
  assert.strictEqual((await dbg.sendCommand('Runtime.evaluate', { expression: '1' })).result.value, 1);
}

async function followsNavigation(win, dbg) {
  const server = http.createServer((req, res) => {
    res.setHeader('Content-Type', 'text/html');
    res.end('<title>served</title><p>from the server</p>');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const before = win.webContents.getOSProcessId();
  await win.loadURL(`http://127.0.0.1:${server.address().port}/`);
  assert.notStrictEqual(win.webContents.getOSProcessId(), before, 'a new renderer');
  const answer = await dbg.sendCommand('Runtime.evaluate', { expression: 'document.title + location.port' });
  assert.strictEqual(answer.result.value, `served${server.address().port}`);
  assert.strictEqual(dbg.isAttached(), true);
  server.close();
}

async function pageGoes() {
  const win = new BrowserWindow({ show: false });
  await win.loadURL(PAGE);
  const dbg = win.webContents.debugger;
  dbg.attach();
  const pending = dbg.sendCommand('Runtime.evaluate',
    { expression: 'new Promise(() => {})', awaitPromise: true });
  const detached = nextEvent(dbg, 'detach');
  win.destroy();
  assert.strictEqual((await detached)[1], 'target closed');
  await assert.rejects(pending, { message: 'target closed while handling command' });
}

// A renderer that sends a malformed message on its agent's pipe ends; its
// debugger hears of the crash, and the rest of the application goes on.
async function forgedAgentMessage(bystander) {
  const hostile = new BrowserWindow({ show: false,
    webPreferences: { nodeIntegration: true, contextIsolation: false, sandbox: false } });
  await hostile.loadURL('data:text/html,<title>hostile</title>');
  const dbg = hostile.webContents.debugger;
  dbg.attach();
  await dbg.sendCommand('Runtime.evaluate', { expression: '1' });
  const crashed = new Promise((resolve) => dbg.on('message', (event, method) => {
    if (method === 'Inspector.targetCrashed') resolve();
  }));
  const gone = nextEvent(hostile.webContents, 'render-process-gone');
  hostile.webContents.executeJavaScript(
    `require(${JSON.stringify(rendererForgeryPath)}).forgeDevToolsMessage()`).catch(() => {});
  const [, details] = await withTimeout(gone, 'the hostile renderer to end');
  assert.strictEqual(details.reason, 'killed');
  await withTimeout(crashed, 'the crash event');
  await assert.rejects(dbg.sendCommand('Runtime.evaluate', { expression: '1' }),
    { message: 'Target is not available' });
  const other = await bystander.webContents.debugger.sendCommand('Runtime.evaluate',
    { expression: 'document.title' });
  assert.strictEqual(other.result.value, 'served');
  hostile.destroy();
}

runWhenReady(async () => {
  const win = new BrowserWindow({ show: false });
  await win.loadURL(PAGE);
  const dbg = win.webContents.debugger;
  assert.strictEqual(win.webContents.debugger, dbg, 'the same object on every read');
  assert.strictEqual(typeof dbg.on, 'function');
  await attaching(dbg);
  await commands(dbg);
  await events(dbg);
  await pausing(dbg);
  await detaching(dbg);
  await followsNavigation(win, dbg);
  await forgedAgentMessage(win);
  await pageGoes();
});
