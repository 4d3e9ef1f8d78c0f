'use strict';
require('kestrune').ipcRenderer.send('session-preload-ran', process.argv.length > 0);
