'use strict';

// app.getFileIcon() resolves with a native image of the desktop theme's
// icon for the file's type; a second request for the same file and size
// comes from the cache, before any task runs. (The pixel sizes are checked
// by the icon manager's unit test.)
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { app } = require('kestrune');
const { check, failNow } = require('../support/check');

// Whether `promise` has settled once the microtasks queued now have run,
// that is, without waiting for any task.
async function settlesAtOnce(promise) {
  let settled = false;
  promise.then(() => { settled = true; }, () => { settled = true; });
  for (let i = 0; i < 5; i++) await Promise.resolve();
  return settled;
}

async function runTest() {
  await app.whenReady();
  const file = path.join(process.env.KESTRUNE_TEST_TMP, 'notes.txt');
  fs.writeFileSync(file, 'hello\n');

  const first = app.getFileIcon(file);
  check(() => assert.ok(first instanceof Promise))();
  const loadedAtOnce = await settlesAtOnce(first);
  const icon = await first;
  const again = app.getFileIcon(file);
  const cachedAtOnce = await settlesAtOnce(again);
  check(() => {
    assert.strictEqual(loadedAtOnce, false);
    assert.strictEqual(cachedAtOnce, true);
    // A native image, not a plain object.
    assert.strictEqual(typeof icon, 'object');
    assert.notStrictEqual(Object.getPrototypeOf(icon), Object.prototype);
  })();

  // Every size and options form answers with an image of the same kind.
  const variants = [{ size: 'small' }, { size: 'large' }, { size: 'huge' },
    'small', undefined, null];
  for (const options of variants) {
    const image = await app.getFileIcon(file, options);
    check(() => assert.strictEqual(Object.getPrototypeOf(image),
      Object.getPrototypeOf(icon), JSON.stringify(options)))();
  }
  // "huge", a string and nothing all mean the normal size: the cached one.
  for (const options of [{ size: 'huge' }, 'small', undefined]) {
    const cached = await settlesAtOnce(app.getFileIcon(file, options));
    check(() => assert.strictEqual(cached, true, JSON.stringify(options)))();
  }
  // A file that does not exist has the icon of the type its name says.
  await app.getFileIcon(path.join(process.env.KESTRUNE_TEST_TMP, 'none.png'));

  check(() => {
    assert.throws(() => app.getFileIcon(1), TypeError);
    assert.throws(() => app.getFileIcon(), TypeError);
  })();
  app.quit();
}

runTest().catch(failNow);
