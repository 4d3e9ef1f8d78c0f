'use strict';

const { ipcRendererInternal } = require('./ipc-renderer-internal');

// Answers the main process's requests on a framework channel: each carries
// a request id, and the answer goes back on the channel of that id as
// (null, result), or as (error) when the handler fails.
exports.handle = function (channel, handler) {
  ipcRendererInternal.on(channel, async (event, requestId, ...args) => {
    const replyChannel = `${channel}_RESPONSE_${requestId}`;
    try {
      event.sender.send(replyChannel, null, await handler(event, ...args));
    } catch (error) {
      event.sender.send(replyChannel, error);
    }
  });
};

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
