'use strict';

const { EventEmitter } = require('events');

// The main process's end of a message channel, around a native MessagePort.
class MessagePortMain extends EventEmitter {
  constructor(internalPort) {
    super();
    this._internalPort = internalPort;
    internalPort.emit = (channel, event) => {
      if (channel === 'message') {
        event = { ...event, ports: event.ports.map((p) => new MessagePortMain(p)) };
      }
      this.emit(channel, event);
    };
  }

  start() {
    return this._internalPort.start();
  }

  close() {
    return this._internalPort.close();
  }

  postMessage(...args) {
    if (Array.isArray(args[1])) {
      args[1] = args[1].map((o) => (o instanceof MessagePortMain ? o._internalPort : o));
    }
    return this._internalPort.postMessage(...args);
  }
}

module.exports = { MessagePortMain };
