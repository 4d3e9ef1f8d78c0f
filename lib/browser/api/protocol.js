'use strict';

// The `protocol` module: the default session's scheme handlers, and the
// application's privileged schemes.
const binding = process._linkedBinding('kestrune_browser_protocol');

const kForwarded = [
  'registerStringProtocol', 'registerBufferProtocol', 'registerStreamProtocol',
  'registerFileProtocol', 'registerHttpProtocol', 'registerProtocol',
  'unregisterProtocol', 'isProtocolRegistered', 'interceptStringProtocol',
  'interceptBufferProtocol', 'interceptStreamProtocol', 'interceptFileProtocol',
  'interceptHttpProtocol', 'interceptProtocol', 'uninterceptProtocol',
  'isProtocolIntercepted', 'handle', 'unhandle', 'isProtocolHandled'
];

const protocolModule = {
  registerSchemesAsPrivileged: binding.registerSchemesAsPrivileged,
  getStandardSchemes: binding.getStandardSchemes
};
for (const name of kForwarded) {
  protocolModule[name] = (...args) => {
    const { defaultSession } = require('./session');
    return defaultSession.protocol[name](...args);
  };
}

module.exports = protocolModule;
