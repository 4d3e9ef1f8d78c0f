'use strict';

const { ipcMainInternal } = require('./ipc-main-internal');

// Answers a page's synchronous internal request with [null, result], or
// [error] when the handler fails.
exports.handleSync = function (channel, handler) {
  ipcMainInternal.on(channel, async (event, ...args) => {
    try {
      event.returnValue = [null, await handler(event, ...args)];
    } catch (error) {
      event.returnValue = [error];
    }
  });
};

let nextId = 0;

// Asks the page of `contents` to run `command`; the page answers on a
// channel of this request's own, and only that page's answer counts.
exports.invokeInWebContents = function (contents, command, ...args) {
  return new Promise((resolve, reject) => {
    const requestId = ++nextId;
    const channel = `${command}_RESPONSE_${requestId}`;
    ipcMainInternal.on(channel, function handler(event, error, result) {
      if (event.sender !== contents) {
        console.error(`Reply to ${command} sent by unexpected WebContents (${event.sender.id})`);
        return;
      }
      ipcMainInternal.removeListener(channel, handler);
      if (error) {
        reject(error);
      } else {
        resolve(result);
      }
    });
    contents._sendInternal(command, requestId, ...args);
  });
};
