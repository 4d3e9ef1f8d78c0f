'use strict';

// globalShortcut on an X server of the test's own: key presses sent with
// XTest reach the registered callbacks whatever the lock keys, refused
// registrations (twice the same, registerAll with a duplicate or an
// earlier one, a key another client holds) leave nothing grabbed, and the
// argument and before-ready errors.
const assert = require('node:assert');
const { execFileSync, spawn } = require('node:child_process');
const path = require('node:path');
const { app, globalShortcut } = require('kestrune');
const { check, failNow } = require('../support/check');
const { runOnPrivateX } = require('../support/private-x');

const kNotReady = {
  name: 'Error', message: 'globalShortcut cannot be used before the app is ready',
};

function press(keys) {
  execFileSync('xdotool', ['key', '--clearmodifiers', keys]);
}

// Presses `keys` and waits until the X server has handled the press and
// this process has seen the events that followed it (a round trip through
// a second grab that the test owns).
const calls = [];
async function pressAndSettle(keys) {
  const before = calls.length;
  press(keys);
  press('ctrl+shift+F12');
  const started = Date.now();
  while (!calls.slice(before).includes('sentinel')) {
    if (Date.now() - started > 10000) throw new Error(`no sentinel after ${keys}`);
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
  return calls.slice(before).filter((name) => name !== 'sentinel');
}

const recorder = (name) => (...args) => {
  assert.deepStrictEqual(args, []);
  calls.push(name);
};

// Another X client grabs a key combination while it runs; resolves with
// a function that ends it, or rejects with "taken".
function grabElsewhere(keysym, mask) {
  const child = spawn(path.join(__dirname, '..', 'support', 'x-grab-key.py'),
    [keysym, String(mask)], { stdio: ['pipe', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    child.stdout.once('data', (data) => {
      if (String(data).startsWith('ready')) {
        resolve(() => new Promise((done) => { child.on('exit', done); child.stdin.end(); }));
      } else {
        reject(new Error('taken'));
      }
    });
  });
}

async function child() {
  check(() => {
    assert.strictEqual(globalShortcut.isRegistered('Control+Shift+K'), false);
    assert.throws(() => globalShortcut.register('Control+Shift+K', () => {}), kNotReady);
    assert.throws(() => globalShortcut.registerAll([], () => {}), kNotReady);
    assert.throws(() => globalShortcut.unregister('Control+Shift+K'), kNotReady);
    assert.throws(() => globalShortcut.unregisterAll(), kNotReady);
    // Conversion comes first, ready or not.
    assert.throws(() => globalShortcut.register('Control+Nope', () => {}), {
      name: 'TypeError',
      message: 'Error processing argument at index 0, conversion failure from string',
    });
  })();

  await app.whenReady();
  check(() => {
    for (const [args, index] of [
      [['Control+Nope', () => {}], 0],
      [['Control+K', 'not a function'], 1],
      [[42, () => {}], 0],
    ]) {
      assert.throws(() => globalShortcut.register(...args), (error) => error instanceof TypeError &&
        error.message.startsWith(`Error processing argument at index ${index}`));
    }
    assert.throws(() => globalShortcut.registerAll(['Control+K', 'Control+Nope'], () => {}), TypeError);
    assert.throws(() => globalShortcut.registerAll('Control+K', () => {}), TypeError);
    assert.strictEqual(globalShortcut.isRegistered('Control+K'), false);

    assert.strictEqual(globalShortcut.register('Control+Shift+F12', recorder('sentinel')), true);
    assert.strictEqual(globalShortcut.register('Control+Shift+K', recorder('first')), true);
    assert.strictEqual(globalShortcut.isRegistered('Shift+Ctrl+K'), true);
    // Twice: refused, the first callback stays.
    assert.strictEqual(globalShortcut.register('Control+Shift+K', recorder('second')), false);
  })();

  assert.deepStrictEqual(await pressAndSettle('ctrl+shift+k'), ['first']);
  // Other modifiers make another combination.
  assert.deepStrictEqual(await pressAndSettle('ctrl+k'), []);
  assert.deepStrictEqual(await pressAndSettle('ctrl+shift+alt+k'), []);
  // Num Lock and Caps Lock on: still the same shortcut.
  press('Num_Lock');
  press('Caps_Lock');
  assert.deepStrictEqual(await pressAndSettle('ctrl+shift+k'), ['first']);
  press('Num_Lock');
  press('Caps_Lock');

  check(() => {
    // A duplicate inside the array: nothing of the call stays.
    assert.strictEqual(globalShortcut.registerAll(['Alt+F1', 'Alt+F1'], recorder('all')), false);
    assert.strictEqual(globalShortcut.isRegistered('Alt+F1'), false);
    // One registered before: that one keeps its callback, the others go.
    assert.strictEqual(globalShortcut.registerAll(['Alt+F2', 'Super+F3', 'Control+Shift+K'],
      recorder('all')), false);
    assert.strictEqual(globalShortcut.isRegistered('Alt+F2'), false);
    assert.strictEqual(globalShortcut.isRegistered('Super+F3'), false);
    assert.strictEqual(globalShortcut.isRegistered('Control+Shift+K'), true);
    assert.strictEqual(globalShortcut.registerAll([], recorder('none')), true);
    globalShortcut.unregister('Alt+F9');
  })();
  assert.deepStrictEqual(await pressAndSettle('ctrl+shift+k'), ['first']);
  // What the failed calls grabbed was let go: the keys are free for others.
  for (const keys of [['alt+F2', 'F2', 8], ['super+F3', 'F3', 64]]) {
    const release = await grabElsewhere(keys[1], keys[2]);
    await release();
  }

  check(() => {
    assert.strictEqual(globalShortcut.registerAll(['Alt+F5', 'Alt+F6'], recorder('pair')), true);
  })();
  assert.deepStrictEqual(await pressAndSettle('alt+F6'), ['pair']);
  assert.deepStrictEqual(await pressAndSettle('alt+F5'), ['pair']);
  globalShortcut.unregister('Alt+F5');
  assert.strictEqual(globalShortcut.isRegistered('Alt+F5'), false);
  assert.deepStrictEqual(await pressAndSettle('alt+F5'), []);
  assert.deepStrictEqual(await pressAndSettle('alt+F6'), ['pair']);

  // A key another client holds, even under one lock combination only
  // (Control+Alt+G with Num Lock): refused, and the combinations grabbed
  // on the way are given back, so a third client gets the plain one.
  const releaseNumLockGrab = await grabElsewhere('g', 4 | 8 | 16);
  check(() => {
    assert.strictEqual(globalShortcut.register('Control+Alt+G', recorder('g')), false);
    assert.strictEqual(globalShortcut.isRegistered('Control+Alt+G'), false);
  })();
  const releasePlain = await grabElsewhere('g', 4 | 8);
  await releasePlain();
  await releaseNumLockGrab();
  check(() => {
    assert.strictEqual(globalShortcut.register('Control+Alt+G', recorder('g')), true);
  })();
  assert.deepStrictEqual(await pressAndSettle('ctrl+alt+g'), ['g']);
  // Ours now: another client is refused.
  await assert.rejects(grabElsewhere('g', 4 | 8), /taken/);

  // A callback that unregisters its own shortcut runs once.
  check(() => {
    globalShortcut.register('Alt+F7', () => {
      calls.push('once');
      globalShortcut.unregister('Alt+F7');
    });
  })();
  assert.deepStrictEqual(await pressAndSettle('alt+F7'), ['once']);
  assert.deepStrictEqual(await pressAndSettle('alt+F7'), []);

  globalShortcut.unregisterAll();
  check(() => {
    for (const accelerator of ['Control+Shift+K', 'Alt+F6', 'Control+Alt+G', 'Control+Shift+F12']) {
      assert.strictEqual(globalShortcut.isRegistered(accelerator), false, accelerator);
    }
  })();
  const release = await grabElsewhere('k', 4 | 1);
  await release();
}

runOnPrivateX(app, __dirname, child, failNow);
