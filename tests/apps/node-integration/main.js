'use strict';

// Node as the browser process's application sees it: work queued from a UI
// task wakes libuv, the API object answers every bound module name, and the
// process facts the framework defines cannot be changed by the application.
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const timers = require('node:timers');
const util = require('node:util');
const Module = require('node:module');
const { app } = require('kestrune');
const { check, failNow } = require('../support/check');

// Only a hang guard: a timer that libuv never hears about does not fire at
// all, so any firing within this bound shows the loop was woken.
const kWakeBoundMs = 20000;

// Resolves with the milliseconds `schedule` took to call back.
function timeCallback(schedule) {
  const start = Date.now();
  return new Promise((resolve) => schedule(() => resolve(Date.now() - start)));
}

// Scheduled straight from the native "ready" dispatch, while libuv has
// nothing pending: both must still run.
let fromReadyTimer;
let fromReadyTick;
app.once('ready', check(() => {
  fromReadyTimer = timeCallback((done) => setTimeout(done, 50));
  fromReadyTick = timeCallback((done) => process.nextTick(done));
}));

const checks = [
  ['setTimeout from the ready handler fires', async () => {
    const elapsed = await fromReadyTimer;
    assert.ok(elapsed >= 40 && elapsed < kWakeBoundMs, `${elapsed} ms`);
  }],
  ['process.nextTick from the ready handler runs', async () => {
    const elapsed = await fromReadyTick;
    assert.ok(elapsed < kWakeBoundMs, `${elapsed} ms`);
  }],
  ['timers from a promise continuation fire', async () => {
    // Let the loop go quiet first, then queue from a microtask.
    await new Promise((resolve) => setTimeout(resolve, 100));
    await Promise.resolve();
    const elapsed = await Promise.all([
      timeCallback((done) => setTimeout(done, 30)),
      timeCallback((done) => setInterval(function () {
        clearInterval(this);
        done();
      }, 30)),
      timeCallback((done) => setImmediate(done)),
    ]);
    for (const ms of elapsed) assert.ok(ms < kWakeBoundMs, `${ms} ms`);
  }],
  ['process.nextTick runs before a timer queued after it', async () => {
    await Promise.resolve();
    const order = [];
    await new Promise((resolve) => {
      setTimeout(() => {
        order.push('timeout');
        resolve();
      }, 0);
      process.nextTick(() => order.push('tick'));
    });
    assert.deepStrictEqual(order, ['tick', 'timeout']);
  }],
  ['queueing functions wake libuv before queueing', async () => {
    // The native side may wake the loop by other means too, so the calls
    // are counted rather than inferred from timers firing.
    const activate = process.activateUvLoop;
    assert.strictEqual(typeof activate, 'function');
    let calls = 0;
    process.activateUvLoop = function (...args) {
      calls++;
      return activate.apply(this, args);
    };
    try {
      const done = [];
      await new Promise((resolve) => {
        const queue = [
          (cb) => setTimeout(cb, 1),
          (cb) => setInterval(function () { clearInterval(this); cb(); }, 1),
          (cb) => setImmediate(cb),
          (cb) => process.nextTick(cb),
          (cb) => util.promisify(setTimeout)(1).then(cb),
        ];
        for (const [index, schedule] of queue.entries()) {
          const before = calls;
          schedule(() => {
            done.push(index);
            if (done.length === queue.length) resolve();
          });
          assert.strictEqual(calls, before + 1, `entry ${index}`);
        }
      });
    } finally {
      process.activateUvLoop = activate;
    }
  }],
  ['global timers are the wrapped timers of the module', () => {
    assert.strictEqual(globalThis.setTimeout, timers.setTimeout);
    assert.strictEqual(globalThis.setInterval, timers.setInterval);
    assert.strictEqual(globalThis.setImmediate, timers.setImmediate);
    assert.strictEqual(globalThis.clearImmediate, timers.clearImmediate);
  }],
  ['promisified timers keep their custom variants', async () => {
    assert.strictEqual(await util.promisify(setTimeout)(10, 'late'), 'late');
    assert.strictEqual(await util.promisify(setImmediate)('soon'), 'soon');
  }],
  ['wrapped functions keep receiver and result', () => {
    const handle = setTimeout(() => {}, 1000);
    assert.strictEqual(typeof handle.unref, 'function');
    clearTimeout(handle);
    const immediate = setImmediate(() => failNow(new Error('cleared immediate ran')));
    clearImmediate(immediate);
  }],
  ['every bound module name gives the API object', () => {
    const api = require('kestrune');
    for (const name of ['kestrune/common', 'kestrune/main', 'kestrune/renderer']) {
      assert.strictEqual(require(name), api, name);
      assert.strictEqual(require.resolve(name), 'kestrune', name);
    }
    assert.strictEqual(api.app, app);
  }],
  ['the module cache holds the browser names only', () => {
    for (const name of ['kestrune', 'kestrune/common', 'kestrune/main']) {
      const entry = Module._cache[name];
      assert.ok(entry, name);
      assert.strictEqual(entry.id, 'kestrune');
      assert.strictEqual(entry.filename, name);
      assert.strictEqual(entry.loaded, true);
      assert.strictEqual(entry.exports, require('kestrune'));
    }
    assert.strictEqual(Module._cache['kestrune/renderer'], undefined);
  }],
  ['other requests still resolve normally', () => {
    assert.strictEqual(require.resolve('../support/check'),
      path.join(__dirname, '..', 'support', 'check.js'));
    assert.throws(() => require('kestrune/no-such-module'),
      { code: 'MODULE_NOT_FOUND' });
  }],
  ['process.type is "browser" and read-only', () => {
    assert.strictEqual(process.type, 'browser');
    assert.throws(() => { process.type = 'renderer'; }, TypeError);
    // Sloppy-mode code gets no error and no change either.
    new Function('process', 'process.type = "renderer";')(process);
    assert.strictEqual(process.type, 'browser');
  }],
  ['process.versions entries are fixed', () => {
    const { kestrune, chrome } = process.versions;
    assert.match(kestrune, /^\d+\.\d+\.\d+/);
    assert.strictEqual(chrome, '120.0.6099.291');
    assert.throws(() => { process.versions.kestrune = '0.0.0'; }, TypeError);
    assert.throws(() => { process.versions.chrome = '0.0.0'; }, TypeError);
    assert.strictEqual(process.versions.kestrune, kestrune);
    assert.strictEqual(process.versions.chrome, chrome);
  }],
  ['linked bindings follow the process kind', () => {
    assert.throws(() => process._linkedBinding('kestrune_renderer_ipc'));
    const v8Util = process._linkedBinding('kestrune_common_v8_util');
    assert.strictEqual(typeof v8Util.getHiddenValue, 'function');
    assert.strictEqual(typeof v8Util.setHiddenValue, 'function');
  }],
  ['process.argv is the command line without the bundle id', () => {
    assert.strictEqual(process.argv[0], process.execPath);
    assert.ok(!process.argv.some((arg) => arg.startsWith('kestrune/js2c/')),
      JSON.stringify(process.argv));
    // The first plain argument is the application, as it was typed.
    const target = process.argv.slice(1).find((arg) => !arg.startsWith('-'));
    assert.ok(target, JSON.stringify(process.argv));
    assert.strictEqual(fs.realpathSync(target), fs.realpathSync(__dirname));
  }],
  ['start-up internals are gone from process', () => {
    assert.strictEqual(process.appCodeLoaded, undefined);
    assert.strictEqual(process._getOrCreateArchive, undefined);
  }],
];

app.whenReady().then(check(async () => {
  for (const [name, run] of checks) {
    try {
      await run();
    } catch (error) {
      error.message = `${name}: ${error.message}`;
      failNow(error);
    }
  }
  app.quit();
}));
