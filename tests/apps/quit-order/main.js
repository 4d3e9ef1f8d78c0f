'use strict';

// With no window open, app.quit() emits before-quit, will-quit and quit in
// that order, and the process exits 0. A quit asked for inside before-quit
// runs (before-quit again), once; one asked for later in the quit is the
// same quit.
const assert = require('node:assert');
const { app } = require('kestrune');
const { check } = require('../support/check');

const events = [];
app.on('before-quit', check((event) => {
  assert.strictEqual(typeof event.preventDefault, 'function');
  events.push('before-quit');
  // Asked for while before-quit runs: a quit inside this one (asked for
  // again inside that, it is ignored).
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
  assert.deepStrictEqual(events, ['before-quit', 'before-quit', 'will-quit', 'quit']);
  assert.strictEqual(exitCode, 0);
}));

app.whenReady().then(check(() => {
  assert.strictEqual(app.isReady(), true);
  app.quit();
  assert.deepStrictEqual(events, ['before-quit', 'before-quit', 'will-quit', 'quit']);
}));
