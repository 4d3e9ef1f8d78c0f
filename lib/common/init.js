'use strict';

// Shared start-up of the browser, renderer, worker and utility bundles:
// callbacks that Node queues must wake the loop the platform drives, and
// require('kestrune') must return the bundle's API object.

// Every request for one of these names resolves to the API object, so
// "kestrune/main" in a renderer and "kestrune/renderer" in the browser give
// the current process's object too.
const kApiModuleNames = ['kestrune', 'kestrune/common', 'kestrune/main',
  'kestrune/renderer'];
// The names cached up front: the common ones, plus the one that names the
// current process's own kind.
const kCommonCachedNames = ['kestrune', 'kestrune/common'];
const kCachedNamesByKind = {
  browser: 'kestrune/main',
  renderer: 'kestrune/renderer',
};
const kApiModuleId = 'kestrune';

// The process's own loop sleeps until the platform polls it again; queueing
// work has to tell it.
function wrapWithActivateUvLoop(process, func) {
  const wrapped = function (...args) {
    process.activateUvLoop();
    return func.apply(this, args);
  };
  const util = require('util');
  const custom = func[util.promisify.custom];
  if (typeof custom === 'function') {
    Object.defineProperty(wrapped, util.promisify.custom, {
      value: wrapWithActivateUvLoop(process, custom),
    });
  }
  return wrapped;
}

function wrapQueueingFunctions(process, { replaceGlobalTimers }) {
  const timers = require('timers');
  process.nextTick = wrapWithActivateUvLoop(process, process.nextTick);
  timers.setImmediate = wrapWithActivateUvLoop(process, timers.setImmediate);
  globalThis.setImmediate = timers.setImmediate;
  globalThis.clearImmediate = timers.clearImmediate;
  timers.setTimeout = wrapWithActivateUvLoop(process, timers.setTimeout);
  timers.setInterval = wrapWithActivateUvLoop(process, timers.setInterval);
  // A page's own timers stay global in renderers and workers.
  if (replaceGlobalTimers) {
    globalThis.setTimeout = timers.setTimeout;
    globalThis.setInterval = timers.setInterval;
  }
}

function cachedModuleNames(kind) {
  const own = Object.prototype.hasOwnProperty.call(kCachedNamesByKind, kind) ?
    [kCachedNamesByKind[kind]] : [];
  return [...kCommonCachedNames, ...own];
}

function bindApiModuleNames(Module, apiExports, kind) {
  for (const name of cachedModuleNames(kind)) {
    const module = new Module(kApiModuleId, null);
    module.filename = name;
    module.loaded = true;
    Object.defineProperty(module, 'exports', {
      get: () => apiExports,
      enumerable: true,
    });
    Module._cache[name] = module;
  }
  const originalResolveFilename = Module._resolveFilename;
  Module._resolveFilename = function (request, ...rest) {
    if (kApiModuleNames.includes(request)) return kApiModuleId;
    return originalResolveFilename.call(this, request, ...rest);
  };
}

// The URL under which ES modules import the API object.
const kApiModuleURL = 'kestrune:api';

// `import { app } from 'kestrune'` (and the default import): the ES-module
// loader resolves the API names to a module of its own whose exports are
// the API object's, reached through the CommonJS name above.
function bindApiModuleNamesForImport(esmLoader, apiExports) {
  if (!esmLoader) return;
  const defaultResolve = esmLoader.defaultResolve;
  esmLoader.defaultResolve = function (specifier, ...rest) {
    if (kApiModuleNames.includes(specifier)) {
      return { url: kApiModuleURL, format: 'module' };
    }
    return defaultResolve.call(this, specifier, ...rest);
  };
  const load = esmLoader.load;
  esmLoader.load = function (url, ...rest) {
    if (url !== kApiModuleURL) return load.call(this, url, ...rest);
    // Module names are identifiers; the source lists them as they are.
    const names = Object.keys(apiExports)
      .filter((name) => /^[A-Za-z_$][\w$]*$/.test(name));
    const source = [
      "import { createRequire } from 'node:module';",
      `const api = createRequire('/')(${JSON.stringify(kApiModuleId)});`,
      'export default api;',
      ...names.map((name) => `export const ${name} = api.${name};`),
    ].join('\n');
    return Promise.resolve({
      format: 'module', source, responseURL: url, shortCircuit: true,
    });
  };
}

function initCommon(process, apiExports) {
  const kind = process.type;
  wrapQueueingFunctions(process, {
    replaceGlobalTimers: kind === 'browser' || kind === 'utility',
  });
  bindApiModuleNames(require('module'), apiExports, kind);
  let esmLoader = null;
  try {
    esmLoader = require('../node/node-internals').esmLoader();
  } catch {
    // No ES-module loader to teach: a context without Node's modules.
  }
  bindApiModuleNamesForImport(esmLoader, apiExports);
}

module.exports = {
  initCommon, wrapWithActivateUvLoop, kApiModuleNames, cachedModuleNames,
};
