'use strict';

// A promise rejected without a handler in the main script warns and sets
// the exit code, as Node's "warn-with-error-code" mode does, and the
// application keeps running. (This test has no unhandledRejection
// listener of its own: one would take the rejection over.)
const assert = require('node:assert');
const { app } = require('kestrune');

function fail(error) {
  console.error(error && error.stack ? error.stack : String(error));
  process.reallyExit(1);
}
process.on('uncaughtException', fail);

const warnings = [];
process.on('warning', (warning) => warnings.push(warning));

Promise.reject(new Error('nobody handles this'));

app.whenReady().then(() => {
  // Later work still runs.
  setTimeout(() => {
    try {
      assert.strictEqual(process.exitCode, 1);
      const rejection = warnings.find(
        (w) => w.name === 'UnhandledPromiseRejectionWarning');
      assert.ok(rejection, `warnings: ${warnings.map((w) => w.name)}`);
      assert.match(rejection.message, /nobody handles this/);
      // A rejection handled later is reported as such, not fatal either.
      const late = Promise.reject(new Error('late'));
      setTimeout(() => {
        late.catch(() => {});
        setTimeout(() => app.exit(0), 50);
      }, 20);
    } catch (error) {
      fail(error);
    }
  }, 50);
});
