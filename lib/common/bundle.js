'use strict';

// Marks the global object with the name of the bundle that initialised it, so
// code that runs later can tell which start-up path this context took.
function markBundle(name) {
  Object.defineProperty(globalThis, '__kestruneBundle', {
    value: name,
    enumerable: false,
    configurable: true,
    writable: false,
  });
  return name;
}

module.exports = { markBundle };
