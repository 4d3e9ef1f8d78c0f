'use strict';

// Entry of the Node environment of a dedicated worker (the page has
// `nodeIntegrationInWorker`): Node's `require`, `module`, `__filename` and
// `__dirname` in the worker's global scope. Workers run no preload scripts
// and hear no framework messages.

const { markBundle } = require('../common/bundle');

markBundle('worker_init');

function run() {
  const Module = require('module');
  const path = require('path');
  const { fileURLToPath } = require('url');
  const { initCommon } = require('../common/init');

  // The bundle's id, inserted after the executable, is not the worker's
  // business.
  process.argv.splice(1, 1);

  initCommon(process, require('../renderer/api/exports/kestrune'));

  const workerModule = new Module('kestrune/js2c/worker_init', null);
  const { protocol } = self.location;
  if (protocol === 'file:') {
    const filename = path.normalize(fileURLToPath(self.location.href));
    const dirname = path.dirname(filename);
    workerModule.filename = filename;
    workerModule.paths = Module._nodeModulePaths(dirname);
    globalThis.__filename = filename;
    globalThis.__dirname = dirname;
  } else {
    const dirname = path.join(process.resourcesPath, 'kestrune.vyrk', 'worker');
    workerModule.filename = path.join(dirname, 'init.js');
    globalThis.__filename = workerModule.filename;
    globalThis.__dirname = dirname;
    const commandLine = process._linkedBinding('kestrune_common_command_line');
    if (commandLine.hasSwitch('app-path'))
      workerModule.paths = Module._nodeModulePaths(commandLine.getSwitchValue('app-path'));
  }
  globalThis.module = workerModule;
  globalThis.require = Module.createRequire(workerModule.filename);
  globalThis.require.main = workerModule;
}

try {
  run();
} catch (error) {
  console.error('Kestrune worker.bundle script failed to run');
  console.error(error);
}
