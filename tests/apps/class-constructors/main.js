'use strict';

// Every native class called as a plain function: an Error (no subclass)
// "Requires constructor call", and nothing made by the call.
const assert = require('node:assert');
const { BaseWindow, BrowserWindow, View, WebContentsView, ImageView, Menu } = require('kestrune');
const { failNow } = require('../support/check');
const { runWhenReady } = require('../support/gui');

const calls = [
  ['BaseWindow', () => BaseWindow()],
  ['BaseWindow with options', () => BaseWindow({ show: false })],
  ['BrowserWindow', () => BrowserWindow({ show: false })],
  ['View', () => View()],
  ['WebContentsView', () => WebContentsView({})],
  ['ImageView', () => ImageView()],
  ['Menu', () => Menu()],
  ['BaseWindow.call on a window', () => BaseWindow.call(new View())],
];

runWhenReady(async () => {
  const problems = [];
  for (const [label, call] of calls) {
    let error;
    try {
      call();
    } catch (e) {
      error = e;
    }
    if (!error) {
      problems.push(`${label}: no error`);
    } else if (Object.getPrototypeOf(error) !== Error.prototype ||
               error.message !== 'Requires constructor call') {
      problems.push(`${label}: ${error.constructor.name}: ${error.message}`);
    }
  }
  assert.strictEqual(BaseWindow.getAllWindows().length, 0);
  if (problems.length) failNow(new Error(problems.join('\n')));
});
