'use strict';

// Children started with child_process.fork() run this executable; they must
// run it as plain Node rather than as a second application.
function normalizeForkArguments(modulePath, args, options, processEnv) {
  if (args == null) {
    args = [];
  } else if (typeof args === 'object' && !Array.isArray(args)) {
    options = args;
    args = [];
  }
  if (typeof modulePath === 'string' && Array.isArray(args) &&
      (options === undefined || typeof options === 'object')) {
    // Node accepts null options too; that child must run as Node as well.
    options = options || {};
    // The caller's environment object stays untouched; the child sees it
    // through the prototype.
    options.env = Object.create(options.env || processEnv);
    options.env.KESTRUNE_RUN_AS_NODE = '1';
  }
  return [modulePath, args, options];
}

function wrapChildProcessFork(childProcess, process) {
  const originalFork = childProcess.fork;
  childProcess.fork = function fork(modulePath, args, options) {
    return originalFork.apply(
      this, normalizeForkArguments(modulePath, args, options, process.env));
  };
}

module.exports = { normalizeForkArguments, wrapChildProcessFork };
