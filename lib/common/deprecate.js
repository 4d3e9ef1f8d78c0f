'use strict';

// The framework's deprecation log. Messages go to the handler when one is
// set; otherwise process.throwDeprecation and process.traceDeprecation
// decide, as for Node's own deprecations. process.noDeprecation is not
// consulted here: messages logged through `log` are always shown.
let deprecationHandler = null;

function setHandler(handler) {
  deprecationHandler = handler;
}

function log(message) {
  if (typeof deprecationHandler === 'function') {
    deprecationHandler(message);
  } else if (process.throwDeprecation) {
    throw new Error(message);
  } else if (process.traceDeprecation) {
    console.trace(message);
  } else {
    console.warn(`(kestrune) ${message}`);
  }
}

module.exports = { log, setHandler };
