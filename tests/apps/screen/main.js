'use strict';

// screen: the displays of an X server of the test's own as RandR reports
// them, the events of a changed configuration (the work area, the output's
// mode and the screen size), the cursor, and the errors of a use before
// ready or with bad arguments.
const assert = require('node:assert');
const { execFileSync, spawn } = require('node:child_process');
const path = require('node:path');
const { EventEmitter } = require('node:events');
const { app, screen } = require('kestrune');
const { check, failNow } = require('../support/check');
const { runOnPrivateX } = require('../support/private-x');

const kKeys = ['accelerometerSupport', 'bounds', 'colorDepth', 'colorSpace',
  'depthPerComponent', 'detected', 'displayFrequency', 'id', 'internal', 'label',
  'maximumCursorSize', 'monochrome', 'nativeOrigin', 'rotation', 'scaleFactor',
  'size', 'workArea', 'workAreaSize', 'touchSupport'];

function nextEvent(name) {
  return new Promise((resolve) => {
    screen.once(name, (...args) => resolve(args));
  });
}

function withTimeout(promise, what) {
  let timer;
  return Promise.race([promise, new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(`timed out waiting for ${what}`)), 10000);
  })]).finally(() => clearTimeout(timer));
}

// Another client switches the output's mode while it runs; the returned
// function makes it switch back and exit.
function switchMode(size) {
  const child = spawn(path.join(__dirname, '..', 'support', 'x-mode.py'), [size],
    { stdio: ['pipe', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    child.stdout.once('data', () => resolve(() => child.stdin.end()));
    child.on('exit', (code) => reject(new Error(`x-mode exited with ${code}`)));
  });
}

async function child() {
  check(() => {
    // Nothing before ready but the prototype.
    assert.throws(() => screen.getPrimaryDisplay, {
      name: 'Error',
      message: "The 'screen' module can't be used before the app 'ready' event",
    });
    assert.strictEqual(Object.getPrototypeOf(screen), EventEmitter.prototype);
    assert.ok(screen instanceof EventEmitter);
  })();

  await app.whenReady();
  const getPrimary = screen.getPrimaryDisplay;
  const primary = getPrimary();
  check(() => {
    assert.deepStrictEqual(Object.keys(primary), kKeys);
    assert.deepStrictEqual(primary.bounds, { x: 0, y: 0, width: 1280, height: 1024 });
    assert.deepStrictEqual(primary.size, { width: 1280, height: 1024 });
    assert.deepStrictEqual(primary.workArea, primary.bounds);
    assert.strictEqual(primary.rotation, 0);
    assert.strictEqual(primary.scaleFactor, 1);
    assert.strictEqual(primary.colorDepth, 24);
    assert.strictEqual(primary.internal, false);
    assert.strictEqual(primary.touchSupport, 'unknown');
    assert.strictEqual(typeof primary.id, 'number');
    assert.deepStrictEqual(screen.getAllDisplays(), [primary]);
    assert.deepStrictEqual(screen.getDisplayNearestPoint({ x: 5000, y: -3 }), primary);
    assert.deepStrictEqual(screen.getDisplayMatching({ x: 10, y: 10, width: 5, height: 5 }), primary);

    assert.throws(() => screen.getDisplayNearestPoint({ x: 1 }), {
      name: 'TypeError',
      message: 'Error processing argument at index 0, conversion failure from object',
    });
    assert.throws(() => screen.getDisplayMatching(), {
      name: 'TypeError', message: 'Insufficient number of arguments.',
    });
    // The module hands out bound methods; the native object's own ones
    // refuse another receiver.
    const { getPrimaryDisplay: unbound } = screen.on('unused', () => {});
    screen.removeAllListeners('unused');
    assert.throws(() => unbound.call({}), {
      name: 'TypeError',
      message: 'Illegal invocation: Function must be called on an object of type Screen',
    });
  })();

  execFileSync('xdotool', ['mousemove', '123', '456']);
  check(() => {
    assert.deepStrictEqual(screen.getCursorScreenPoint(), { x: 123, y: 456 });
  })();

  // The work area follows _NET_WORKAREA.
  let changed = withTimeout(nextEvent('display-metrics-changed'), 'work area');
  execFileSync('xprop', ['-root', '-f', '_NET_WORKAREA', '32c', '-set',
    '_NET_WORKAREA', '0,24,1280,1000']);
  let [event, changedDisplay, metrics] = await changed;
  check(() => {
    assert.strictEqual(typeof event.preventDefault, 'function');
    assert.deepStrictEqual(metrics, ['workArea']);
    assert.strictEqual(changedDisplay.id, primary.id);
    assert.deepStrictEqual(changedDisplay.workArea, { x: 0, y: 24, width: 1280, height: 1000 });
    assert.deepStrictEqual(screen.getPrimaryDisplay().workArea, changedDisplay.workArea);
  })();

  // A display settings tool switches the output to a smaller mode and the
  // screen to its size: new bounds (and so a new work area) for the same
  // display; switching back restores both.
  changed = withTimeout(nextEvent('display-metrics-changed'), 'smaller mode');
  const restoreMode = await switchMode('800x600');
  [event, changedDisplay, metrics] = await changed;
  check(() => {
    assert.deepStrictEqual(metrics, ['bounds', 'workArea']);
    assert.strictEqual(changedDisplay.id, primary.id);
    assert.deepStrictEqual(changedDisplay.bounds, { x: 0, y: 0, width: 800, height: 600 });
    assert.deepStrictEqual(changedDisplay.size, { width: 800, height: 600 });
    assert.deepStrictEqual(changedDisplay.workArea, { x: 0, y: 24, width: 800, height: 576 });
    assert.deepStrictEqual(screen.getAllDisplays(), [changedDisplay]);
    assert.deepStrictEqual(screen.getDisplayMatching({ x: 700, y: 500, width: 50, height: 50 }),
      changedDisplay);
  })();

  changed = withTimeout(nextEvent('display-metrics-changed'), 'old mode');
  restoreMode();
  [event, changedDisplay, metrics] = await changed;
  check(() => {
    assert.deepStrictEqual(metrics, ['bounds', 'workArea']);
    assert.deepStrictEqual(changedDisplay.bounds, { x: 0, y: 0, width: 1280, height: 1024 });
    assert.deepStrictEqual(changedDisplay.workArea, { x: 0, y: 24, width: 1280, height: 1000 });
    assert.deepStrictEqual(screen.getAllDisplays().map((d) => d.id), [primary.id]);
  })();
}

runOnPrivateX(app, __dirname, child, failNow);
