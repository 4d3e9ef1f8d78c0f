'use strict';

// Sends every message straight back, for as long as the parent talks.
process.parentPort.on('message', ({ data }) => {
  process.parentPort.postMessage(data);
});
