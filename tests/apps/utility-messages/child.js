'use strict';

// The utility process's side of the message tests; what it does is chosen
// by its first argument.
const { parentPort } = process;
const mode = process.argv[2];

function later(fn, ms) {
  setTimeout(fn, ms);
}

if (mode === 'late-listener') {
  // Listens only after the parent has posted its first messages.
  const received = [];
  later(() => {
    parentPort.on('message', (event) => {
      if (event.data === 'report') {
        parentPort.postMessage({
          received,
          argv: process.argv.slice(1),
          portsAreArrays: Array.isArray(event.ports),
        });
      } else if (event.data && event.data.exit !== undefined) {
        process.exit(event.data.exit);
      } else {
        received.push(event.data);
      }
    });
  }, 300);
} else if (mode === 'pause') {
  // Removing the last listener stops delivery; adding one resumes it.
  const first = (event) => {
    parentPort.removeListener('message', first);
    parentPort.postMessage({ first: event.data });
    later(() => {
      const rest = [];
      parentPort.on('message', (next) => {
        rest.push(next.data);
        if (rest.length === 2) parentPort.postMessage({ rest });
      });
    }, 300);
  };
  parentPort.on('message', first);
} else if (mode === 'ports') {
  // Talks back over a transferred port; a port that arrives on that port
  // gets the answer to what came with it.
  parentPort.once('message', ({ data, ports: [port] }) => {
    port.on('message', (event) => {
      if (event.data === 'close') {
        port.close();
        return;
      }
      const [inner] = event.ports;
      if (inner) {
        inner.postMessage({ through: 'inner', got: event.data });
        inner.close();
        return;
      }
      port.postMessage({ echo: event.data });
    });
    port.start();
    port.postMessage({ hello: data });
  });
} else if (mode === 'port-rules') {
  const results = {};
  try {
    parentPort.postMessage(() => {});
    results.cloneFailure = 'no error';
  } catch (error) {
    results.cloneFailure = error.message;
  }
  try {
    process.parentPort = null;
    results.reassign = 'no error';
  } catch (error) {
    results.reassign = error.constructor.name;
  }
  results.samePort = process.parentPort === parentPort;
  results.type = process.type;
  parentPort.postMessage(results);
} else if (mode === 'burst-exit') {
  // Posts its messages and exits at once: none may be lost on the way.
  const count = Number(process.argv[3]);
  const filler = 'x'.repeat(Number(process.argv[4]));
  for (let i = 0; i < count; i++) parentPort.postMessage({ i, filler });
  process.exit(3);
}
