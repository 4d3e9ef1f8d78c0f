'use strict';

// child_process inside archives: commands are never rewritten, files to
// run are copied out of the archive.

const util = require('util');
const { overrideAPI, overrideAPISync } = require('./vyrk-copy-out');

function wrapChildProcess(childProcess) {
  const withoutArchives = (original) => function (...args) {
    const saved = process.noVyrk;
    process.noVyrk = true;
    try {
      return original.apply(this, args);
    } finally {
      process.noVyrk = saved;
    }
  };
  const { exec, execSync } = childProcess;
  childProcess.exec = withoutArchives(exec);
  const execCustom = exec[util.promisify.custom];
  if (typeof execCustom === 'function') {
    Object.defineProperty(childProcess.exec, util.promisify.custom, {
      value: withoutArchives(execCustom),
    });
  }
  childProcess.execSync = withoutArchives(execSync);
  overrideAPI(childProcess, 'execFile');
  overrideAPISync(childProcess, 'execFileSync');
}

function hookChildProcess(Module) {
  const wrapped = new WeakSet();
  const wrapOnce = (childProcess) => {
    if (childProcess && !wrapped.has(childProcess)) {
      wrapped.add(childProcess);
      wrapChildProcess(childProcess);
    }
    return childProcess;
  };
  if (process.env.KESTRUNE_EAGER_VYRK_HOOK_FOR_TESTING) {
    wrapOnce(require('child_process'));
    return;
  }
  const originalLoad = Module._load;
  Module._load = function (request, ...rest) {
    const result = originalLoad.call(this, request, ...rest);
    if (request === 'child_process' || request === 'node:child_process') {
      wrapOnce(result);
    }
    return result;
  };
}

module.exports = { hookChildProcess };
