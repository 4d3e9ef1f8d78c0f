'use strict';

/* global binding */

// Entry of a sandboxed renderer's frame, called with the binding object
// of the native client: no Node, a portable `process`, and the preload
// scripts the browser reads for the page, each run with a `require` that
// knows only the framework's modules and a few portable ones.

const { markBundle } = require('../common/bundle');

markBundle('sandbox_bundle');

function run() {
  const events = require('events');
  const { EventEmitter } = events;
  const { Buffer } = require('buffer');
  const timers = require('timers-browserify');

  process._linkedBinding = binding.get;
  const v8Util = binding.get('kestrune_common_v8_util');
  v8Util.setHiddenValue(globalThis, 'Buffer', Buffer);

  // The portable process's own stubs of the emitter methods would hide the
  // real ones.
  for (const name of Object.getOwnPropertyNames(EventEmitter.prototype)) {
    if (Object.prototype.hasOwnProperty.call(process, name)) {
      delete process[name];
    }
  }
  Object.setPrototypeOf(process, EventEmitter.prototype);

  const { ipcRendererInternal } = require('../renderer/ipc-renderer-internal');
  const { invokeSync } = require('../renderer/ipc-renderer-internal-utils');
  const { preloadScripts, process: processProps } =
    invokeSync('BROWSER_SANDBOX_LOAD');

  const kestrune = require('./api/exports/kestrune');
  const loadedModules = new Map([
    ['kestrune', kestrune],
    ['kestrune/common', kestrune],
    ['kestrune/renderer', kestrune],
    ['events', events],
    ['node:events', events],
  ]);
  const loadableModules = new Map([
    ['timers', () => timers],
    ['node:timers', () => timers],
    ['url', () => require('url')],
    ['node:url', () => require('url')],
  ]);
  const preloadRequire = function (module) {
    if (loadedModules.has(module)) return loadedModules.get(module);
    if (loadableModules.has(module)) {
      const loaded = loadableModules.get(module)();
      loadedModules.set(module, loaded);
      return loaded;
    }
    throw new Error(`module not found: ${module}`);
  };

  const preloadProcess = new EventEmitter();
  v8Util.setHiddenValue(globalThis, 'emit-process-event', (event) => {
    process.emit(event);
    preloadProcess.emit(event);
  });

  const getProcessMemoryInfo = () =>
    ipcRendererInternal.invoke('BROWSER_GET_PROCESS_MEMORY_INFO');
  // Read-only members of the binding's process stay read-only.
  const bindingMembers = Object.getOwnPropertyDescriptors(binding.process);
  for (const target of [preloadProcess, process]) {
    Object.defineProperties(target, bindingMembers);
    Object.assign(target, processProps);
    target.getProcessMemoryInfo = getProcessMemoryInfo;
  }
  Object.defineProperty(preloadProcess, 'noDeprecation', {
    enumerable: false,
    get() { return process.noDeprecation; },
    set(value) { process.noDeprecation = value; },
  });

  const commandLine = binding.get('kestrune_common_command_line');
  if (commandLine.hasSwitch('unsafely-expose-kestrune-internals-for-testing')) {
    preloadProcess._linkedBinding = process._linkedBinding;
  }

  require('../renderer/common-init').initPageCommon();

  for (const { preloadPath, preloadSrc, preloadError } of preloadScripts) {
    try {
      if (preloadSrc) {
        runPreloadScript(preloadSrc);
      } else if (preloadError) {
        throw preloadError;
      }
    } catch (error) {
      console.error(`Unable to load preload script: ${preloadPath}`);
      console.error(error);
      ipcRendererInternal.send('BROWSER_PRELOAD_ERROR', preloadPath, error);
    }
  }

  function runPreloadScript(source) {
    const wrapped = '(function(require, process, Buffer, global, ' +
      'setImmediate, clearImmediate, exports, module) {\n  ' + source +
      '\n  })';
    const preloadFn = binding.createPreloadScript(wrapped);
    const exports = {};
    preloadFn(preloadRequire, preloadProcess, Buffer, globalThis,
      timers.setImmediate, timers.clearImmediate, exports, { exports });
  }
}

function guarded() {
  try {
    run();
  } catch (error) {
    console.error('Kestrune sandboxed_renderer.bundle script failed to run');
    console.error(error);
  }
}

if (binding.process.argv.includes('--profile-kestrune-init')) {
  setTimeout(guarded, 0);
} else {
  guarded();
}
