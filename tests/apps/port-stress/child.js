'use strict';

// Hands every port it is given back through the carrier port, a little
// later.
let carrier = null;
process.parentPort.on('message', ({ data, ports }) => {
  if (data === 'carrier') {
    [carrier] = ports;
    carrier.start();
    return;
  }
  setTimeout(() => carrier.postMessage(data, ports), data.delay);
});
