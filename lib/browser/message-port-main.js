'use strict';

const { EventEmitter } = require('events');

// A native port's "message" event, its ports wrapped. The native event holds
// exactly these two; a literal is cheaper than a spread on every message, and
// most messages carry no ports at all.
function wrapMessageEvent(event) {
  const { data, ports } = event;
  return {
    data,
    ports: ports.length === 0 ? [] : ports.map((p) => new MessagePortMain(p)),
  };
}

// A transfer list with its MessagePortMain objects replaced by their native
// ports; other values are left for the native side to refuse.
function unwrapPorts(list) {
  return list.map((o) => (o instanceof MessagePortMain ? o._internalPort : o));
}

// The main process's end of a message channel, around a native MessagePort.
class MessagePortMain extends EventEmitter {
  constructor(internalPort) {
    super();
    this._internalPort = internalPort;
    internalPort.emit = (channel, event) => {
      if (channel === 'message') event = wrapMessageEvent(event);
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
      args[1] = unwrapPorts(args[1]);
    }
    return this._internalPort.postMessage(...args);
  }
}

module.exports = { MessagePortMain, unwrapPorts, wrapMessageEvent };
