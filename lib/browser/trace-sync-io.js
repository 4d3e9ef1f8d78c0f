'use strict';

// Node's --trace-sync-io for the main script: while tracing is on, every
// call of a synchronous file-system, child-process or compression function
// prints Node's warning with the caller's stack to standard error. Node
// switches this on only for its own event loop; the browser's loop is the
// platform's, so the functions themselves report.

const kSyncModules = ['fs', 'child_process', 'zlib'];

let tracing = false;
let printing = false;

function printSyncTrace(calledFunction) {
  // Printing goes through no traced function, but a listener of the
  // warning might; it is not traced again.
  if (printing) return;
  printing = true;
  try {
    const holder = {};
    Error.captureStackTrace(holder, calledFunction);
    const frames = String(holder.stack).split('\n').slice(1);
    process._rawDebug(
      `(node:${process.pid}) WARNING: Detected use of sync API\n` +
      frames.join('\n'));
  } finally {
    printing = false;
  }
}

function traceModule(module) {
  for (const name of Object.keys(module)) {
    const original = module[name];
    if (!name.endsWith('Sync') || typeof original !== 'function') continue;
    const traced = {
      [name](...args) {
        if (tracing) printSyncTrace(traced);
        return original.apply(this, args);
      },
    }[name];
    module[name] = traced;
  }
}

// Starts tracing now and stops it once `app` has emitted "quit" to all its
// listeners.
function startSyncIOTracing(app) {
  for (const id of kSyncModules) traceModule(require(id));
  tracing = true;
  app.once('quit', () => process.nextTick(() => { tracing = false; }));
}

module.exports = { startSyncIOTracing };
