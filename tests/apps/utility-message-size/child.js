'use strict';

// The utility process's half: it tells what arrived, and on { sendBack }
// posts a payload of that size to its parent and then what the post gave.
const { parentPort } = process;
const {
  sizeNamed, describePayload, makePayload, collectGarbage,
} = require('../support/payload');

parentPort.on('message', (event) => {
  const { data } = event;
  if (data instanceof Uint8Array) {
    parentPort.postMessage({ arrived: describePayload(data) });
    collectGarbage();
  } else if (data && data.sendBack) {
    collectGarbage();
    let outcome = 'sent';
    try {
      parentPort.postMessage(makePayload(sizeNamed(data.sendBack).bytes));
    } catch (error) {
      outcome = { thrown: `${error.name}: ${error.message}` };
    }
    parentPort.postMessage({ outcome });
  } else if (data === 'exit') {
    process.exit(0);
  }
});
