'use strict';

// Shared by the application tests that drive windows and menus under
// Xvfb: waiting for what happens on screen, and input through xdotool.
const { execFileSync } = require('node:child_process');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const xdotool = (...args) => execFileSync('xdotool', args.map(String));

// Waits for `predicate` to hold, failing after five seconds.
async function waitFor(predicate, what) {
  for (let i = 0; i < 100; i++) {
    if (predicate()) return;
    await sleep(50);
  }
  throw new Error(`timed out waiting for ${what}`);
}

// `promise`, or a failure after five seconds.
function withTimeout(promise, what) {
  let timer;
  const timeout = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(`timed out waiting for ${what}`)),
      5000);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

// Resolves with the arguments of the next `name` event of `emitter`.
function nextEvent(emitter, name) {
  return new Promise((resolve) => emitter.once(name, (...args) => resolve(args)));
}

// Runs the async checks of `main` once the application is ready, then
// quits. Windows come and go meanwhile: closing the last one must not
// quit, and a quit before the checks ended is a failure.
function runWhenReady(main) {
  const { app } = require('kestrune');
  const { failNow } = require('./check');
  let finished = false;
  app.on('window-all-closed', () => {});
  app.on('quit', () => {
    if (!finished) failNow(new Error('quit before the checks ended'));
  });
  app.whenReady().then(() => main()).then(() => {
    finished = true;
    app.quit();
  }).catch(failNow);
}

module.exports = { sleep, xdotool, waitFor, withTimeout, nextEvent, runWhenReady };
