'use strict';

// Runs in every Node environment before its main script.

const { markBundle } = require('../common/bundle');
const { wrapChildProcessFork } = require('../common/fork-as-node');
const { restrictModulePathsToResources } = require('../common/module-paths');
const { onBuiltinLoad } = require('./node-internals');

markBundle('node_init');

// Without Node's module loader (a bare context) there is nothing to wrap.
if (typeof require === 'function') {
  require('./vyrk-fs-wrapper').wrapFsWithVyrk(require('fs'));
  onBuiltinLoad('child_process',
    (childProcess) => wrapChildProcessFork(childProcess, process));
  // The main and utility processes' worker threads, and theirs in turn:
  // only those start with node_init (plain-Node mode keeps Node's own).
  onBuiltinLoad('worker_threads', (workerThreads) => {
    if (process.type === 'browser' || process.type === 'utility' ||
        !workerThreads.isMainThread) {
      require('./worker-threads').wrapWorkerThreads(workerThreads);
    }
  });
  restrictModulePathsToResources(require('module'), require('path'), process);
}
