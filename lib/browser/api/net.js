'use strict';

// The browser process's net module.
const { ClientRequest } = require('../../common/api/net-client-request');

const { isOnline } = process._linkedBinding('kestrune_common_net');

function isAppReady () {
  return process._linkedBinding('kestrune_browser_app').app.isReady();
}

function request (options, callback) {
  if (!isAppReady()) {
    throw new Error('net module can only be used after app is ready');
  }
  return new ClientRequest(options, callback);
}

function defaultSession () {
  return require('./session').defaultSession;
}

module.exports = {
  request,
  fetch (input, init) {
    return defaultSession().fetch(input, init);
  },
  resolveHost (host, options) {
    return defaultSession().resolveHost(host, options);
  },
  isOnline,
  get online () {
    return isOnline();
  }
};
