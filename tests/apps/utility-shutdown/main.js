'use strict';

// A utility process still running when the application quits reports its
// "exit" with code 0, once, while the main script still runs. The
// application asks for exit code 7; only the exit handler turns it into 0,
// so a missing or wrong "exit" fails the test.
const assert = require('node:assert');
const path = require('node:path');
const { app, utilityProcess } = require('kestrune');
const { check, failNow } = require('../support/check');

app.whenReady().then(check(() => {
  const child = utilityProcess.fork(path.join(__dirname, 'child.js'));
  let exits = 0;
  child.on('exit', check((code) => {
    exits += 1;
    assert.strictEqual(exits, 1);
    assert.strictEqual(code, 0);
    process.reallyExit(0);
  }));
  child.once('message', check((message) => {
    assert.strictEqual(message, 'ready');
    app.exit(7);
  }));
})).catch(failNow);
