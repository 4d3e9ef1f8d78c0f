'use strict';

// The clipboard of a page: on Linux every method runs in the main process,
// which owns the desktop's clipboard.
const { invokeSync } = require('../ipc-renderer-internal-utils');

const binding = process._linkedBinding('kestrune_common_clipboard');

const remoted = (method) => (...args) => invokeSync('BROWSER_CLIPBOARD_SYNC', method, ...args);

const clipboard = {};
for (const method of Object.keys(binding)) {
  if (process.platform === 'linux' ||
      (process.platform === 'darwin' && (method === 'readFindText' || method === 'writeFindText'))) {
    clipboard[method] = remoted(method);
  } else {
    clipboard[method] = binding[method];
  }
}

module.exports = clipboard;
