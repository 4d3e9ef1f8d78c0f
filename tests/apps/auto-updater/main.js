'use strict';

// The updater here never checks, downloads or installs anything: its
// methods answer, and quitAndInstall() without windows only announces the
// restart (closing windows is checked by the native unit tests).
const assert = require('node:assert');
const { app, autoUpdater } = require('kestrune');
const { failNow } = require('../support/check');

const delay = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function main() {
  await app.whenReady();
  const seen = [];
  for (const name of ['error', 'checking-for-update', 'update-available',
    'update-not-available', 'update-downloaded', 'before-quit-for-update']) {
    autoUpdater.on(name, (...args) => seen.push([name, ...args]));
  }

  assert.strictEqual(autoUpdater.getFeedURL(), '');
  for (const args of [[], ['https://example.com/feed'], [{ url: 'https://example.com' }], [1, 2, 3]]) {
    assert.strictEqual(autoUpdater.setFeedURL(...args), undefined);
    assert.strictEqual(autoUpdater.getFeedURL(), '');
  }
  assert.strictEqual(autoUpdater.checkForUpdates(), undefined);
  await delay(100);
  assert.deepStrictEqual(seen, []);

  let quitting = false;
  app.on('before-quit', () => { quitting = true; });
  assert.strictEqual(autoUpdater.quitAndInstall(), undefined);
  assert.strictEqual(seen.length, 1);
  const [name, event] = seen[0];
  assert.strictEqual(name, 'before-quit-for-update');
  assert.strictEqual(typeof event.preventDefault, 'function');
  await delay(100);
  assert.strictEqual(seen.length, 1);
  assert.strictEqual(quitting, false);
  app.exit(0);
}

main().catch(failNow);
