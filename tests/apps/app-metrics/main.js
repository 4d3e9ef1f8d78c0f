'use strict';

// app.getAppMetrics() lists the browser, the GPU process, the live
// renderers and the live utility processes; a child that ends other than with status 0 gives
// "child-process-gone" (after a utility's own "exit"), and the GPU process
// killed from outside gives "gpu-process-crashed" too.
const assert = require('node:assert');
const path = require('node:path');
const { app, BrowserWindow, utilityProcess } = require('kestrune');
const { check, failNow } = require('../support/check');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const events = [];
app.on('child-process-gone', (event, details) => {
  events.push(['child-process-gone', details]);
});
app.on('gpu-process-crashed', (event, killed) => {
  events.push(['gpu-process-crashed', killed]);
});

// Resolves with the metrics entry that `match` accepts, once there is one.
async function waitForEntry(match) {
  for (let i = 0; i < 200; i++) {
    const entry = app.getAppMetrics().find(match);
    if (entry) return entry;
    await sleep(50);
  }
  throw new Error('no such metrics entry');
}

function fork(name) {
  const child = utilityProcess.fork(path.join(__dirname, 'child.js'), [],
    { serviceName: name, stdio: 'ignore' });
  return new Promise((resolve) => child.once('spawn', () => resolve(child)));
}

// Ends `child` with `how`; resolves with the events of its end, "exit"
// included, once child-process-gone came or, for a clean exit, soon after.
async function end(child, how) {
  const seen = events.length;
  const exited = new Promise((resolve) => child.once('exit', (code) => {
    events.push(['exit', code]);
    resolve();
  }));
  child.postMessage(how);
  await exited;
  for (let i = 0; i < 100 && !events.slice(seen).some(
    ([name]) => name === 'child-process-gone'); i++) {
    await sleep(20);
  }
  return events.slice(seen);
}

async function runTest() {
  await app.whenReady();
  const now = Date.now();

  const [browser, ...others] = app.getAppMetrics();
  check(() => {
    assert.deepStrictEqual(Object.keys(browser),
      ['cpu', 'pid', 'type', 'creationTime', 'memory']);
    assert.strictEqual(browser.type, 'Browser');
    assert.strictEqual(browser.pid, process.pid);
    assert.ok(browser.creationTime > now - 60000 && browser.creationTime <= now,
      `browser created at ${browser.creationTime}, now ${now}`);
    assert.deepStrictEqual(Object.keys(browser.cpu),
      ['percentCPUUsage', 'idleWakeupsPerSecond']);
    assert.ok(browser.memory.workingSetSize > 1000);
    assert.ok(browser.memory.peakWorkingSetSize >= browser.memory.workingSetSize);
    assert.ok(others.every((entry) => entry.type !== 'Utility'));
  })();

  // The GPU process, once it has started.
  const gpu = await waitForEntry((entry) => entry.type === 'GPU');

  const child = await fork('Metrics Child');
  // Listed from its launch; its memory once it has started running.
  const entry = await waitForEntry(
    (e) => e.pid === child.pid && e.memory.workingSetSize > 1000);
  check(() => {
    assert.deepStrictEqual(Object.keys(entry),
      ['cpu', 'pid', 'type', 'creationTime', 'serviceName', 'name', 'memory']);
    assert.strictEqual(entry.type, 'Utility');
    assert.strictEqual(entry.serviceName, 'node.mojom.NodeService');
    assert.strictEqual(entry.name, 'Metrics Child');
    assert.ok(entry.creationTime >= browser.creationTime);
    // The browser is listed first, always.
    assert.strictEqual(app.getAppMetrics()[0].pid, process.pid);
  })();

  // A clean exit is no child-process-gone (end() waits a while for one);
  // the entry goes.
  const clean = await end(child, 'exit-0');
  check(() => {
    assert.deepStrictEqual(clean, [['exit', 0]]);
    assert.ok(!app.getAppMetrics().some((e) => e.pid === child.pid));
  })();

  // A deprecated listener is still there for scripts that have one; its
  // warning is printed once, however often it applies.
  const warnings = [];
  const warn = console.warn;
  console.warn = (...args) => warnings.push(args.join(' '));
  const deprecatedListener = () => {};
  app.on('gpu-process-crashed', deprecatedListener);

  const failing = await fork('Failing Child');
  const failed = await end(failing, 'exit-3');
  check(() => assert.deepStrictEqual(failed, [['exit', 3], ['child-process-gone', {
    type: 'Utility', reason: 'abnormal-exit', exitCode: 3,
    serviceName: 'node.mojom.NodeService', name: 'Failing Child',
  }]]))();

  const aborting = await fork('Aborting Child');
  const aborted = await end(aborting, 'abort');
  check(() => {
    // Its own "exit" first, with the signal's number.
    assert.deepStrictEqual(aborted, [['exit', 6], ['child-process-gone', {
      type: 'Utility', reason: 'crashed', exitCode: 6,
      serviceName: 'node.mojom.NodeService', name: 'Aborting Child',
    }]]);
    assert.deepStrictEqual(warnings, ["(kestrune) 'gpu-process-crashed event' " +
      "is deprecated and will be removed. Please use 'child-process-gone " +
      "event' instead."]);
  })();
  app.removeListener('gpu-process-crashed', deprecatedListener);
  console.warn = warn;

  // Two pages, each in a renderer of its own: listed once they run, and a
  // renderer killed from outside is no longer.
  const pages = [new BrowserWindow({ show: false }), new BrowserWindow({ show: false })];
  await Promise.all(pages.map((win) => win.loadURL('data:text/html,<p>page</p>')));
  const pids = pages.map((win) => win.webContents.getOSProcessId());
  const tabs = await Promise.all(pids.map((pid) =>
    waitForEntry((e) => e.pid === pid && e.type === 'Tab')));
  check(() => {
    assert.notStrictEqual(pids[0], pids[1]);
    for (const tab of tabs) {
      assert.deepStrictEqual(Object.keys(tab), ['cpu', 'pid', 'type', 'creationTime', 'memory']);
      assert.ok(tab.creationTime >= browser.creationTime);
      assert.ok(tab.memory.workingSetSize > 1000);
    }
  })();
  const gone = new Promise((resolve) => pages[0].webContents.once('render-process-gone', resolve));
  process.kill(pids[0], 'SIGKILL');
  await gone;
  for (let i = 0; i < 200 && app.getAppMetrics().some((e) => e.pid === pids[0]); i++) {
    await sleep(20);
  }
  check(() => {
    const listed = app.getAppMetrics();
    assert.ok(!listed.some((e) => e.pid === pids[0]), 'the killed renderer is still listed');
    assert.strictEqual(listed.filter((e) => e.pid === pids[1] && e.type === 'Tab').length, 1);
    assert.strictEqual(listed[0].pid, process.pid);
  })();
  for (const win of pages) win.destroy();

  // The GPU process killed from outside.
  const seen = events.length;
  process.kill(gpu.pid, 'SIGKILL');
  for (let i = 0; i < 200 && events.length < seen + 2; i++) await sleep(20);
  check(() => {
    assert.deepStrictEqual(events.slice(seen), [
      ['child-process-gone', {
        type: 'GPU', reason: 'killed', exitCode: 9, serviceName: '',
        name: 'GPU Process',
      }],
      ['gpu-process-crashed', true],
    ]);
    assert.ok(!app.getAppMetrics().some((e) => e.type === 'GPU'));
  })();
  app.quit();
}

runTest().catch(failNow);
