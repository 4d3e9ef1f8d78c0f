'use strict';

// A before-quit handler that prevents the quit keeps the application
// running; the next app.quit() asks again and then quits.
const assert = require('node:assert');
const { app } = require('kestrune');
const { check } = require('../support/check');

const events = [];
let refuse = true;
app.on('before-quit', check((event) => {
  events.push('before-quit');
  if (refuse) {
    refuse = false;
    event.preventDefault();
    assert.strictEqual(event.defaultPrevented, true);
  }
}));
app.on('will-quit', () => events.push('will-quit'));
app.on('quit', check(() => {
  events.push('quit');
  assert.deepStrictEqual(
    events, ['before-quit', 'before-quit', 'will-quit', 'quit']);
}));

app.whenReady().then(check(() => {
  app.quit();
  assert.deepStrictEqual(events, ['before-quit']);
  // Still running: timers keep firing after the refused quit.
  setTimeout(check(() => {
    assert.deepStrictEqual(events, ['before-quit']);
    app.quit();
  }), 10);
}));
