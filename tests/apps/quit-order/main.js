'use strict';

// With no window open, app.quit() emits before-quit, will-quit and quit in
// that order, once each, also when its listeners ask to quit again, and the
// process exits 0.
const assert = require('node:assert');
const { app } = require('kestrune');
const { check } = require('../support/check');

const events = [];
app.on('before-quit', check((event) => {
  assert.strictEqual(typeof event.preventDefault, 'function');
  events.push('before-quit');
  // Asked for while before-quit runs: the same quit, not a nested one.
  app.quit();
}));
app.on('will-quit', check((event) => {
  assert.strictEqual(event.defaultPrevented, false);
  events.push('will-quit');
  // A quit already in progress is not started again.
  app.quit();
}));
app.on('quit', check((event, exitCode) => {
  events.push('quit');
  assert.deepStrictEqual(events, ['before-quit', 'will-quit', 'quit']);
  assert.strictEqual(exitCode, 0);
}));

app.whenReady().then(check(() => {
  assert.strictEqual(app.isReady(), true);
  app.quit();
  assert.deepStrictEqual(events, ['before-quit', 'will-quit', 'quit']);
}));
