'use strict';

// Hands every port it is given back through the carrier port a little
// later, or posts some last words on it and closes it.
let carrier = null;
process.parentPort.on('message', ({ data, ports }) => {
  if (data === 'carrier') {
    [carrier] = ports;
    carrier.start();
    return;
  }
  if (!data.closeIt) {
    setTimeout(() => carrier.postMessage(data, ports), data.delay);
    return;
  }
  setTimeout(() => {
    const [port] = ports;
    for (let i = 0; i < data.count; i++) {
      port.postMessage({ channel: data.channel, seq: data.seq + i, fin: false });
    }
    port.close();
    carrier.postMessage({ closed: data.id });
  }, data.delay);
});
