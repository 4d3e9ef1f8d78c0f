'use strict';

const { ipcRendererInternal } = require('./ipc-renderer-internal');

// Requests the main process answers synchronously with [error, result].
function invokeSync(command, ...args) {
  const [error, result] = ipcRendererInternal.sendSync(command, ...args);
  if (error) throw error;
  return result;
}

module.exports = { invokeSync };
