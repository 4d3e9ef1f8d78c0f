'use strict';

const { IpcMainImpl } = require('../ipc-main-impl');
const { MessagePortMain } = require('../message-port-main');

const { WebFrameMain, fromId } =
  process._linkedBinding('kestrune_browser_web_frame_main');

// Made on first read, then an own property of the frame object.
Object.defineProperty(WebFrameMain.prototype, 'ipc', {
  configurable: true,
  get() {
    const ipc = new IpcMainImpl();
    Object.defineProperty(this, 'ipc', { value: ipc });
    return ipc;
  },
});

function sendFrom(frame, internal, channel, args) {
  if (typeof channel !== 'string') {
    throw new TypeError('Missing required channel argument');
  }
  try {
    return frame._send(internal, channel, args);
  } catch (error) {
    // Only printed, a message too large to carry would be lost without the
    // caller knowing.
    if (error instanceof Error && error.message.startsWith('Message is too large to send (')) {
      throw error;
    }
    console.error('Error sending from webFrameMain: ', error);
  }
}

WebFrameMain.prototype.send = function (channel, ...args) {
  return sendFrom(this, false, channel, args);
};

WebFrameMain.prototype._sendInternal = function (channel, ...args) {
  return sendFrom(this, true, channel, args);
};

WebFrameMain.prototype.postMessage = function (...args) {
  if (Array.isArray(args[2])) {
    args[2] = args[2].map((o) => (o instanceof MessagePortMain ? o._internalPort : o));
  }
  return this._postMessage(...args);
};

module.exports = { fromId };
