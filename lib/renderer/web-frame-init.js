'use strict';

const { handle } = require('./ipc-renderer-internal-utils');

// The main process's page operations run the frame's webFrame methods
// here: the request names the method, the rest are its arguments.
function webFrameInit() {
  const webFrame = require('./api/web-frame');
  handle('RENDERER_WEB_FRAME_METHOD', (event, method, ...args) =>
    webFrame[method](...args));
}

module.exports = { webFrameInit };
