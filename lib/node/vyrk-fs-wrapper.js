'use strict';

// Makes paths inside vyrk archives readable through Node's own fs, module
// loader, process.dlopen and child_process: a path inside an archive is
// served from the archive, every other path goes to the replaced function
// with the same receiver and arguments.

const {
  binding, splitPath, getOrCreateArchive, createError,
} = require('./vyrk-archives');
const { wrapFs } = require('./vyrk-fs');
const { wrapModuleLoader, wrapLoaderInternals } = require('./vyrk-modules');
const { hookChildProcess } = require('./vyrk-child-process');

process._getOrCreateArchive = getOrCreateArchive;

function wrapFsWithVyrk(fs) {
  if (!binding) return;
  wrapFs(fs);
  const Module = require('module');
  wrapModuleLoader(Module, fs);
  hookChildProcess(Module);
  wrapLoaderInternals(fs);
}

module.exports = { wrapFsWithVyrk, splitPath, createError };
