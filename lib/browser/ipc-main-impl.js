'use strict';

const { EventEmitter } = require('events');

// An emitter of a page's messages with the invoke handlers of its channels:
// ipcMain, the framework's internal one, and each page's and frame's `ipc`.
class IpcMainImpl extends EventEmitter {
  constructor() {
    super();
    this._invokeHandlers = new Map();
    // Own properties, so that a handler registered through a detached
    // reference (`const { handle } = ipcMain`) still lands here.
    this.handle = (channel, listener) => {
      if (this._invokeHandlers.has(channel)) {
        throw new Error(`Attempted to register a second handler for '${channel}'`);
      }
      if (typeof listener !== 'function') {
        throw new TypeError(
          `Expected handler to be a function, but found type '${typeof listener}'`);
      }
      this._invokeHandlers.set(channel, listener);
    };
    this.handleOnce = (channel, listener) => {
      this.handle(channel, (e, ...args) => {
        this.removeHandler(channel);
        return listener(e, ...args);
      });
    };
    // A page's message never takes the main process down through an
    // unhandled 'error' event.
    this.on('error', () => {});
  }

  removeHandler(channel) {
    this._invokeHandlers.delete(channel);
  }
}

module.exports = { IpcMainImpl };
