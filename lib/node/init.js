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
  restrictModulePathsToResources(require('module'), require('path'), process);
}
