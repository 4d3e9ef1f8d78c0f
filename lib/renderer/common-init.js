'use strict';

// What every page context with the framework's environment shares: the
// hook through which messages from the main process reach the page's
// emitters, internal ones only the framework's.
function initPageCommon() {
  const v8Util = process._linkedBinding('kestrune_common_v8_util');
  // Made now: a page without Node integration loses `process` once loaded.
  const ipcRenderer = require('./api/ipc-renderer');
  const { ipcRendererInternal } = require('./ipc-renderer-internal');
  const deliver = (emitter, channel, ports, args) => {
    emitter.emit(channel, { sender: emitter, ports }, ...args);
  };
  v8Util.setHiddenValue(globalThis, 'ipcNative', {
    onMessage(internal, channel, ports, args) {
      deliver(internal ? ipcRendererInternal : ipcRenderer, channel, ports,
        args);
    },
  });
}

module.exports = { initPageCommon };
