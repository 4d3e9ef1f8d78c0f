'use strict';

// The `session` module: sessions of partitions and of directories.
const binding = process._linkedBinding('kestrune_browser_session');
const { Session, fromPartition, fromPath } = binding;

// The Fetch API on the session's network stack.
Object.defineProperty(Session.prototype, 'fetch', {
  configurable: true,
  enumerable: false,
  writable: true,
  value: function fetch (input, init) {
    const { fetchWithSession } = require('./net-fetch');
    return fetchWithSession(input, init, this, require('./net').request);
  }
});

// Each session's protocol object carries the methods written in script.
const nativeProtocol = Object.getOwnPropertyDescriptor(Session.prototype, 'protocol');
const decorated = new WeakSet();
Object.defineProperty(Session.prototype, 'protocol', {
  configurable: true,
  enumerable: true,
  get () {
    const protocol = nativeProtocol.get.call(this);
    if (protocol && !decorated.has(protocol)) {
      require('../protocol-handle').decorate(protocol);
      decorated.add(protocol);
    }
    return protocol;
  }
});

module.exports = {
  fromPartition,
  fromPath,
  get defaultSession () {
    return fromPartition('');
  }
};
