'use strict';

// The `session` module: sessions of partitions and of directories.
const binding = process._linkedBinding('kestrune_browser_session');
const { Session, fromPartition, fromPath } = binding;

// Members whose subsystems are not built yet: each is one object per
// session, whose every method rejects.
const kNotSupported = ['serviceWorkers'];
const members = new Map();

function notSupportedMember (name) {
  return new Proxy({}, {
    get (target, key) {
      if (typeof key !== 'string' || key === 'then') return undefined;
      return () => Promise.reject(new Error(`session.${name}.${key}() is not supported`));
    }
  });
}

for (const name of kNotSupported) {
  Object.defineProperty(Session.prototype, name, {
    configurable: true,
    enumerable: true,
    get () {
      if (!(this instanceof Session)) throw new TypeError('Illegal invocation');
      let own = members.get(this);
      if (!own) members.set(this, own = {});
      if (!own[name]) own[name] = notSupportedMember(name);
      return own[name];
    }
  });
}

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
