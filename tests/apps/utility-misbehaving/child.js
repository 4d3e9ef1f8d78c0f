'use strict';

// The utility process's side of the misbehaviour tests; the first argument
// picks what it does.
const fs = require('node:fs');
const { parentPort } = process;
const [mode, arg] = process.argv.slice(2);

if (mode === 'exit-then-post') {
  // Nothing after process.exit may run: not a message, not a file write.
  process.exit(3);
  parentPort.postMessage('ran after exit');
  fs.writeFileSync(arg, 'ran after exit');
} else if (mode === 'exit-then-spin') {
  process.exit(4);
  for (;;);
} else if (mode === 'flood-then-close') {
  // Fills a transferred port its peer does not read yet, then closes it.
  parentPort.once('message', ({ data, ports: [port] }) => {
    const filler = Buffer.alloc(data.size, 7);
    for (let i = 0; i < data.count; i++) port.postMessage({ i, filler });
    port.close();
    parentPort.postMessage('closed');
  });
} else if (mode === 'flood-hand-back-exit') {
  // Fills a port whose peer does not read yet, hands it back through the
  // second port and exits.
  parentPort.once('message', ({ data, ports: [port, carrier] }) => {
    const filler = Buffer.alloc(data.size, 7);
    for (let i = 0; i < data.count; i++) port.postMessage({ i, filler });
    carrier.postMessage(null, [port]);
    process.exit(0);
  });
} else if (mode === 'use-port') {
  // Answers on a port it is handed, whose peer has a flood queued for it.
  parentPort.once('message', ({ ports: [port] }) => {
    port.on('message', ({ data }) => port.postMessage({ echo: data }));
    port.start();
    port.postMessage('hello');
  });
}
