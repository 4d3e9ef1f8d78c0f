'use strict';

const assert = require('node:assert');
const path = require('node:path');
const { fork } = require('node:child_process');
const { app, crashReporter } = require('kestrune');
const { check, failNow } = require('../support/check');
const { loadOutOfBounds } = require('./out-of-bounds');

const kTrap = 'RuntimeError: memory access out of bounds';

app.whenReady().then(check(() => {
  crashReporter.start({ uploadToServer: false });
  assert.strictEqual(loadOutOfBounds(), kTrap);

  // A forked child runs as Node with the crash handler handed over.
  const child = fork(path.join(__dirname, 'out-of-bounds.js'));
  let answer;
  child.on('message', (message) => { answer = message; });
  child.on('error', failNow);
  child.on('exit', check((code, signal) => {
    assert.deepStrictEqual({ code, signal, answer },
                           { code: 0, signal: null, answer: kTrap });
    app.quit();
  }));
}));
