'use strict';

const { EventEmitter } = require('events');
const { wrapMessageEvent } = require('../browser/message-port-main');

// process.parentPort: the script's side of the channel to the browser.
class ParentPort extends EventEmitter {
  #port;

  constructor() {
    super();
    this.#port = process._linkedBinding('kestrune_utility_parent_port')
      .createParentPort();
    this.#port.emit = (name, event) => {
      if (name === 'message') event = wrapMessageEvent(event);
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
