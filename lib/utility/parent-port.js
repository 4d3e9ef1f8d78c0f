'use strict';

const { EventEmitter } = require('events');
const { MessagePortMain } = require('../browser/message-port-main');

// process.parentPort: the script's side of the channel to the browser.
class ParentPort extends EventEmitter {
  #port;

  constructor() {
    super();
    this.#port = process._linkedBinding('kestrune_utility_parent_port')
      .createParentPort();
    this.#port.emit = (name, event) => {
      if (name === 'message') {
        // The native event holds exactly these two; a literal is cheaper
        // than a spread on every message.
        const { ports } = event;
        event = {
          data: event.data,
          ports: ports.length === 0 ? [] : ports.map((p) => new MessagePortMain(p)),
        };
      }
      this.emit(name, event);
      return false;
    };
  }

  start() {
    this.#port.start();
  }

  pause() {
    this.#port.pause();
  }

  postMessage(message) {
    this.#port.postMessage(message);
  }
}

module.exports = { ParentPort };
