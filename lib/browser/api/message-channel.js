'use strict';

const { MessagePortMain } = require('../message-port-main');

const { createPair } = process._linkedBinding('kestrune_browser_message_port');

// A new channel: two connected ports.
class MessageChannelMain {
  constructor() {
    const { port1, port2 } = createPair();
    this.port1 = new MessagePortMain(port1);
    this.port2 = new MessagePortMain(port2);
  }
}

module.exports = MessageChannelMain;
