'use strict';

// Stays until the browser goes away.
process.parentPort.on('message', () => {});
process.parentPort.postMessage('ready');
