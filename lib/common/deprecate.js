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

// Logs `message` once per process, unless process.noDeprecation is set.
const warned = new Set();
function warnOnce(message) {
  if (process.noDeprecation || warned.has(message)) return;
  warned.add(message);
  log(message);
}

function renamedEventMessage(oldName, newName) {
  const old = `'${oldName} event' is deprecated and will be removed.`;
  // Internal events have no public replacement to point to.
  if (newName.startsWith('-')) return old;
  return `${old} Please use '${newName} event' instead.`;
}

// Keeps the replaced event `oldName` of `emitter` working: whenever
// `newName` fires while `oldName` has listeners, the deprecation is logged
// (once) and `oldName` is emitted with what `transform` makes of the
// arguments (nothing when it returns nothing).
function event(emitter, oldName, newName, transform = (...args) => args) {
  const message = renamedEventMessage(oldName, newName);
  emitter.on(newName, function (...args) {
    if (this.listenerCount(oldName) === 0) return;
    warnOnce(message);
    const transformed = transform.apply(this, args);
    if (transformed) this.emit(oldName, ...transformed);
  });
}

module.exports = { event, log, setHandler, warnOnce };
