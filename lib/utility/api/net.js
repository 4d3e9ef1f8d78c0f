'use strict';

// A utility process's net module: its requests and lookups go through the
// browser's network service, on the default session's context.
const { ClientRequest } = require('../../common/api/net-client-request');
const { fetchWithSession } = require('../../browser/api/net-fetch');

const { isOnline, resolveHost } = process._linkedBinding('kestrune_common_net');

function request (options, callback) {
  return new ClientRequest(options, callback);
}

module.exports = {
  request,
  fetch (input, init) {
    return fetchWithSession(input, init, undefined, request);
  },
  resolveHost,
  isOnline,
  get online () {
    return isOnline();
  }
};
