// What Node gives this worker, if anything.
self.onmessage = () => {
  if (typeof require !== 'function') {
    postMessage({ require: typeof require, process: typeof process });
    return;
  }
  const fs = require('fs');
  const path = require('path');
  process.on('exit', () => {
    fs.writeFileSync(path.join(self.name, 'exit-' + process.pid + '-' + Math.random()), 'exited');
  });
  postMessage({
    require: typeof require,
    type: process.type,
    file: fs.readFileSync(path.join(__dirname, 'data.txt'), 'utf8').trim(),
    filename: path.basename(__filename),
    kestrune: typeof require('kestrune'),
    bundle: globalThis.__kestruneBundle,
    // Node's timers keep working next to the worker's own.
    immediate: typeof setImmediate,
  });
};
