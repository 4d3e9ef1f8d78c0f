'use strict';

// A quit asked for while every utility process keeps its pipe busy (each
// message echoed back and forth without end) still ends the main loop: the
// lifecycle events come once each, every child reports "exit" 0 at
// shutdown, and the process ends instead of spinning on readable pipes.
const assert = require('node:assert');
const path = require('node:path');
const { app, utilityProcess } = require('kestrune');
const { check, failNow } = require('../support/check');

const kChildren = 20;
const kMessagesInFlight = 100;

const events = [];
app.on('before-quit', () => events.push('before-quit'));
app.on('will-quit', () => events.push('will-quit'));
app.on('quit', check((event, exitCode) => {
  events.push('quit');
  assert.strictEqual(exitCode, 0);
  assert.deepStrictEqual(events, ['before-quit', 'will-quit', 'quit']);
  // A hang guard only: a loop that keeps running after "quit" would never
  // end the process otherwise.
  setTimeout(() => failNow(new Error('still running after quit')), 20000)
    .unref();
}));

app.whenReady().then(check(() => {
  let echoing = 0;
  let exited = 0;
  for (let k = 0; k < kChildren; k++) {
    const child = utilityProcess.fork(path.join(__dirname, 'child.js'));
    let echoed = 0;
    child.on('message', (message) => {
      child.postMessage(message);
      // Quits once every child's echo loop is known to be going.
      if (++echoed === kMessagesInFlight && ++echoing === kChildren) {
        app.quit();
      }
    });
    child.on('exit', check((code) => {
      assert.strictEqual(code, 0);
      assert.deepStrictEqual(events, ['before-quit', 'will-quit', 'quit']);
      if (++exited === kChildren) process.reallyExit(0);
    }));
    child.once('spawn', () => {
      for (let i = 0; i < kMessagesInFlight; i++) child.postMessage(i);
    });
  }
})).catch(failNow);
