'use strict';

const { createIpcEmitter } = require('../ipc-renderer-bindings');

// The page's application channels to and from the main process.
const { emitter: ipcRenderer, ipc } = createIpcEmitter(false);

ipcRenderer.sendToHost = function (channel, ...args) {
  ipc.sendToHost(channel, args);
};

ipcRenderer.postMessage = function (channel, message, transfer) {
  ipc.postMessage(channel, message, transfer);
};

module.exports = ipcRenderer;
