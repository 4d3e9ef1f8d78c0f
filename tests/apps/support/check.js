'use strict';

// Shared by the application tests: a failed check ends the process at once
// with status 1, whatever state the lifecycle is in, so a broken quit cannot
// hide a failure behind a hang or a clean exit.
function failNow(error) {
  console.error(error && error.stack ? error.stack : String(error));
  process.reallyExit(1);
}

// Runs `fn`, failing the test when it throws.
function check(fn) {
  return (...args) => {
    try {
      return fn(...args);
    } catch (error) {
      failNow(error);
    }
  };
}

process.on('uncaughtException', failNow);
process.on('unhandledRejection', failNow);

module.exports = { check, failNow };
