'use strict';

const { ipcRendererInternal } = require('./ipc-renderer-internal');

// A synchronous request on a framework channel: the result of a
// [null, result] answer, or the error of an [error] one.
exports.invokeSync = function (channel, ...args) {
  const reply = ipcRendererInternal.sendSync(channel, ...args);
  if (!Array.isArray(reply)) {
    throw new Error(`Invalid reply to ${channel}: ${reply && reply.error}`);
  }
  const [error, result] = reply;
  if (error) throw error;
  return result;
};
