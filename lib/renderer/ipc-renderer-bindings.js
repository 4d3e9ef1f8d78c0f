'use strict';

const { EventEmitter } = require('events');

// An emitter whose sending methods go to the main process on the frame's
// message interface, flagged internal or not.
function createIpcEmitter(internal) {
  const { ipc } = process._linkedBinding('kestrune_renderer_ipc');
  const emitter = new EventEmitter();
  emitter.send = function (channel, ...args) {
    ipc.send(internal, channel, args);
  };
  emitter.sendSync = function (channel, ...args) {
    return ipc.sendSync(internal, channel, args);
  };
  emitter.invoke = async function (channel, ...args) {
    const { error, result } = await ipc.invoke(internal, channel, args);
    if (error) {
      throw new Error(`Error invoking remote method '${channel}': ${error}`);
    }
    return result;
  };
  return { emitter, ipc };
}

module.exports = { createIpcEmitter };
