'use strict';

// The `screen` module: a stand-in for the native Screen object, which can
// only be made once the application is ready. The first use that needs it
// makes it; a use before ready throws and leaves nothing behind, so a later
// use tries again.
const { EventEmitter } = require('events');

const { createScreen } = process._linkedBinding('kestrune_browser_screen');

let screen = null;

function native() {
  if (!screen) screen = createScreen();
  return screen;
}

module.exports = new Proxy({}, {
  get: (target, property) => {
    // The API object asks every module whether it is an ES module when it
    // is first read; answering must not need the native object, or merely
    // reading `screen` off the API object before ready would throw.
    if (property === '__esModule') return undefined;
    const value = Reflect.get(native(), property);
    return typeof value === 'function' ? value.bind(native()) : value;
  },
  set: (target, property, value) => Reflect.set(native(), property, value),
  ownKeys: () => Reflect.ownKeys(native()),
  has: (target, property) => Reflect.has(native(), property),
  getOwnPropertyDescriptor: (target, property) => {
    const descriptor = Reflect.getOwnPropertyDescriptor(native(), property);
    // A proxy may only report a property as missing or configurable when
    // its target agrees; the target here is an empty object.
    if (descriptor) descriptor.configurable = true;
    return descriptor;
  },
  getPrototypeOf: () => EventEmitter.prototype,
});
