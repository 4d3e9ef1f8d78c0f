'use strict';

// Entry of the Node environment of a page's frame: the API object, Node's
// `require` in the page when the page has Node integration, and the page's
// world cleaned of Node's globals when it has not. The frame's document
// body waits until this has called process.appCodeLoaded().

const { markBundle } = require('../common/bundle');

markBundle('renderer_init');

// Node refuses addons without a per-context initialiser in renderers (see
// the "--force-context-aware" option the renderer starts Node with); this
// says why in the framework's words, as a plain Error.
function wordAddonRefusal() {
  const dlopen = process.dlopen;
  process.dlopen = function (module, filename, ...rest) {
    try {
      return Reflect.apply(dlopen, this, [module, filename, ...rest]);
    } catch (error) {
      if (error?.code !== 'ERR_NON_CONTEXT_AWARE_DISABLED') throw error;
      throw new Error('Loading non-context-aware native module in renderer: ' +
        `'${filename}'. See docs/context-aware-addons.md.`);
    }
  };
}

// What the renderer's isolate hooks call in this context (see
// NodeBindings in shell/common/node_bindings.h): the unwinding of Node's
// async-context stack after an exception reached the page, which Node's
// own uncaught-exception handling does elsewhere, and Node's ES-module
// loader for import() (used in the framework's isolated world only).
function setUpIsolateHooks() {
  const internals = require('../node/node-internals');
  const { pathToFileURL } = require('url');
  const path = require('path');
  const v8Util = process._linkedBinding('kestrune_common_v8_util');
  const {
    afterHooksExist, executionAsyncId, emitAfter, popAsyncContext,
    hasAsyncIdStack, clearAsyncIdStack,
  } = internals.asyncHooks();
  v8Util.setHiddenValue(globalThis, 'unwindAsyncContexts', (error) => {
    if (afterHooksExist()) {
      while (hasAsyncIdStack()) {
        const asyncId = executionAsyncId();
        if (asyncId === 0) popAsyncContext(0);
        else emitAfter(asyncId);
      }
    }
    clearAsyncIdStack();
    // Nobody else hears of it: the page's own error handling never saw it.
    if (process.listenerCount('uncaughtException') > 0) {
      process.emit('uncaughtException', error);
    } else {
      console.error(`Uncaught ${error?.stack ?? error}`);
    }
  });

  const esmUtils = internals.esmUtils();
  if (!esmUtils) return;
  esmUtils.initializeESM();
  // Imports resolve against the importing script as Node's loaders
  // name it: a file's path, a module's URL; code of no file against the
  // working directory.
  v8Util.setHiddenValue(globalThis, 'nodeImportModule',
    (specifier, referrer, attributes) => {
      let parentURL;
      if (typeof referrer === 'string' && path.isAbsolute(referrer)) {
        parentURL = pathToFileURL(referrer).href;
      } else if (typeof referrer === 'string' && URL.canParse(referrer)) {
        parentURL = referrer;
      } else {
        parentURL = pathToFileURL(path.join(process.cwd(), '/')).href;
      }
      return internals.esmLoader().import(specifier, parentURL, attributes);
    });
}

// Every module, preload scripts included, sees `process`, `global` and
// `Buffer` as its own variables, so it keeps them after a page without
// Node integration has lost them from its globals; the module may still
// shadow them. This Node calls module wrappers with five arguments only:
// the outer function takes the three from the module's own require.
function wrapModules(Module) {
  Module.wrapper = [
    '(function (exports, require, module, __filename, __dirname) { ' +
      'return function (exports, require, module, __filename, __dirname, ' +
      'process, global, Buffer) { ' +
      'return function (exports, require, module, __filename, __dirname) { ',
    '\n}.call(this, exports, require, module, __filename, __dirname); ' +
      '}.call(this, exports, require, module, __filename, __dirname, ' +
      "require('node:process'), globalThis, require('node:buffer').Buffer); });",
  ];
}

function run(appCodeLoaded) {
  wordAddonRefusal();
  setUpIsolateHooks();
  const Module = require('module');
  const path = require('path');
  const { fileURLToPath } = require('url');
  const { initCommon } = require('../common/init');

  const originalLoad = Module._load;
  Module._load = function (request, ...rest) {
    if (request === 'vm') {
      console.warn('The vm module of Node.js is deprecated in the renderer ' +
        'process and will be removed.');
    }
    return originalLoad.call(this, request, ...rest);
  };
  wrapModules(Module);

  // The bundle's id, inserted after the executable, is not the page's
  // business.
  process.argv.splice(1, 1);

  initCommon(process, require('./api/exports/kestrune'));

  const { ipcRendererInternal } = require('./ipc-renderer-internal');
  process.getProcessMemoryInfo = () =>
    ipcRendererInternal.invoke('BROWSER_GET_PROCESS_MEMORY_INFO');

  const { mainFrame } = process._linkedBinding('kestrune_renderer_web_frame');
  const nodeIntegration = mainFrame.getWebPreference('nodeIntegration') === true;
  const commandLine = process._linkedBinding('kestrune_common_command_line');
  const appPath = commandLine.hasSwitch('app-path') ?
    commandLine.getSwitchValue('app-path') : null;

  require('./common-init').initPageCommon();

  if (nodeIntegration) {
    const pageModule = new Module('kestrune/js2c/renderer_init', null);
    const { protocol } = window.location;
    if (protocol === 'file:') {
      const filename = path.normalize(fileURLToPath(window.location.href));
      const dirname = path.dirname(filename);
      pageModule.filename = filename;
      pageModule.paths = Module._nodeModulePaths(dirname);
      globalThis.__filename = filename;
      globalThis.__dirname = dirname;
    } else {
      const dirname = path.join(process.resourcesPath, 'kestrune.vyrk',
        'renderer');
      pageModule.filename = path.join(dirname, 'init.js');
      globalThis.__filename = pageModule.filename;
      globalThis.__dirname = dirname;
      if (appPath) pageModule.paths = Module._nodeModulePaths(appPath);
    }
    globalThis.module = pageModule;
    globalThis.require = Module.createRequire(pageModule.filename);
    globalThis.require.main = pageModule;
    // An uncaught page error goes to the application's own handler when it
    // has one.
    window.onerror = (message, filename, lineno, colno, error) => {
      if (process.listenerCount('uncaughtException') > 0) {
        process.emit('uncaughtException', error);
        return true;
      }
      return false;
    };
  } else if (!process.contextIsolated) {
    // The page's own world must not keep Node's objects.
    process.once('loaded', () => {
      delete globalThis.process;
      delete globalThis.Buffer;
      delete globalThis.setImmediate;
      delete globalThis.clearImmediate;
      delete globalThis.global;
      delete globalThis.root;
      delete globalThis.GLOBAL;
    });
  }

  delete process.appCodeLoaded;

  // The application's preload scripts, CommonJS ones first; the page's
  // body waits for them all.
  // A page made natively, without a main-process object, is answered null:
  // it has no preloads.
  const reply = ipcRendererInternal.sendSync('BROWSER_NONSANDBOX_LOAD');
  let preloadPaths = [];
  if (Array.isArray(reply) && reply[0]) {
    console.error('Unable to get the preload scripts:', reply[0]);
  } else if (Array.isArray(reply)) {
    ({ preloadPaths } = reply[1]);
  }
  const reportPreloadError = (preloadPath, error) => {
    console.error(`Unable to load preload script: ${preloadPath}`);
    console.error(error);
    ipcRendererInternal.send('BROWSER_PRELOAD_ERROR', preloadPath, error);
  };
  const modules = [];
  for (const preloadPath of preloadPaths) {
    if (path.extname(preloadPath) === '.mjs') {
      modules.push(preloadPath);
      continue;
    }
    try {
      Module._load(preloadPath);
    } catch (error) {
      reportPreloadError(preloadPath, error);
    }
  }
  if (modules.length === 0) {
    appCodeLoaded();
    return;
  }
  const { pathToFileURL } = require('url');
  (async () => {
    for (const preloadPath of modules) {
      try {
        await import(pathToFileURL(preloadPath).href);
      } catch (error) {
        reportPreloadError(preloadPath, error);
      }
    }
  })().finally(appCodeLoaded);
}

if (process.argv.includes('--profile-kestrune-init')) {
  setTimeout(guarded, 0);
} else {
  guarded();
}

function guarded() {
  const release = process.appCodeLoaded;
  let released = false;
  const appCodeLoaded = () => {
    if (released) return;
    released = true;
    release();
  };
  try {
    run(appCodeLoaded);
  } catch (error) {
    console.error('Kestrune renderer.bundle script failed to run');
    console.error(error);
    // The document must not wait forever for code that failed.
    appCodeLoaded();
  }
}
