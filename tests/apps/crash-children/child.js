'use strict';

// A utility process: reports itself, crashes when told.
const { selfReport } = require('./self-report');

process.parentPort.on('message', ({ data }) => {
  if (data === 'crash') process.crash();
});
process.parentPort.postMessage(selfReport());
