'use strict';

// Entry of a utility process's start-up bundle: runs the script the browser
// asked for, with process.parentPort on the channel to the browser.

const { markBundle } = require('../common/bundle');
const { initCommon } = require('../common/init');
const { defineProperties } = require('../common/define-properties');
const { ParentPort } = require('./parent-port');

markBundle('utility_init');

const { esmLoader: nodeEsmLoader } = require('../node/node-internals');

const { EventEmitter } = require('events');

const v8Util = process._linkedBinding('kestrune_common_v8_util');
const script = v8Util.getHiddenValue(process, '_serviceStartupScript');
// The bundle's id gives way to the script, as plain Node has it.
process.argv.splice(1, 1, script);

initCommon(process, defineProperties({}, [
  { name: 'net', loader: () => require('./api/net') }
]));

process._linkedBinding('kestrune_browser_event_emitter')
  .setEventEmitterPrototype(EventEmitter.prototype);

const parentPort = new ParentPort();
Object.defineProperty(process, 'parentPort', {
  enumerable: true,
  writable: false,
  value: parentPort,
});

// Messages wait in the channel until the script listens for them.
parentPort.on('newListener', (name) => {
  if (name === 'message' && parentPort.listenerCount('message') === 0) {
    parentPort.start();
  }
});
parentPort.on('removeListener', (name) => {
  if (name === 'message' && parentPort.listenerCount('message') === 0) {
    parentPort.pause();
  }
});

const { pathToFileURL } = require('url');
nodeEsmLoader().import(pathToFileURL(script).href, undefined, Object.create(null))
  .catch((error) => {
    // Outside the promise, so that it is the environment's uncaught error.
    process.nextTick(() => { throw error; });
  });
