'use strict';

const { createIpcEmitter } = require('./ipc-renderer-bindings');

// The framework's own channels; application listeners never see them.
const { emitter: ipcRendererInternal } = createIpcEmitter(true);

module.exports = { ipcRendererInternal };
