'use strict';

// Entry of the browser process's start-up bundle: finds the application,
// applies its package.json and loads its main script.

const { markBundle } = require('../common/bundle');
const { initCommon } = require('../common/init');
const {
  applyPackageJson, isESModule, isUnityDesktop, mainScriptName,
} = require('./app-package');

markBundle('browser_init');

// Node's own loaders are internal modules that only the native require of
// the bundle can reach; this keeps the bundler from trying to resolve them.
const nativeRequire = require;

const path = require('path');
const Module = require('module');
const { EventEmitter } = require('events');

// The bundle's id, inserted after the executable, is not the application's
// business.
process.argv.splice(1, 1);

const apiExports = require('./api/exports');
initCommon(process, apiExports);

process._linkedBinding('kestrune_browser_event_emitter')
  .setEventEmitterPrototype(EventEmitter.prototype);

// The error box arrives with the dialog module; until then the report goes
// where the user of a terminal sees it.
function reportUncaughtException(error) {
  const title = 'A JavaScript error occurred in the main process';
  const stack = error && error.stack;
  const detail = stack || `${error && error.name}: ${error && error.message}`;
  console.error(`${title}\nUncaught Exception:\n${detail}`);
}

// An uncaught error is reported, not fatal, unless the application listens
// itself.
process.on('uncaughtException', function onUncaughtException(error) {
  if (process.listenerCount('uncaughtException') > 1) return;
  Promise.resolve().then(() => reportUncaughtException(error));
});

const { app } = apiExports;

app.on('quit', (event, exitCode) => {
  process.emit('exit', exitCode);
});
// Ending the process is the lifecycle's job: it closes windows and ends the
// main loop in order.
process.exit = (...args) => app.exit(...args);

// Finds the first search path whose package.json loads.
function findApplication() {
  const v8Util = process._linkedBinding('kestrune_common_v8_util');
  const searchPaths = v8Util.getHiddenValue(globalThis, 'appSearchPaths') || [];
  const onlyFromArchive =
    v8Util.getHiddenValue(globalThis, 'appSearchPathsOnlyLoadVYRK') === true;
  const getOrCreateArchive = process._getOrCreateArchive;
  delete process._getOrCreateArchive;

  if (!process.resourcesPath) return null;
  for (const searchPath of searchPaths) {
    const candidate = path.join(process.resourcesPath, searchPath);
    try {
      if (onlyFromArchive) {
        if (typeof getOrCreateArchive !== 'function' ||
            !getOrCreateArchive(candidate)) {
          continue;
        }
      }
      const packageJson = Module._load(path.join(candidate, 'package.json'));
      return { packagePath: candidate, packageJson };
    } catch {
      // Not an application; try the next place.
    }
  }
  return null;
}

const found = findApplication();
if (!found) {
  const error = new Error('Unable to find a valid app');
  process.nextTick(() => process.exit(1));
  // The start-up catches what the bundle throws and only logs it; the exit
  // comes before any deferred report could run.
  reportUncaughtException(error);
  throw error;
}
const { packagePath, packageJson } = found;

applyPackageJson(app, packageJson, packagePath, require('v8'));

const mainName = mainScriptName(packageJson);

process.env.ORIGINAL_XDG_CURRENT_DESKTOP = process.env.XDG_CURRENT_DESKTOP;
if (process.platform === 'linux' && process.env.XDG_CURRENT_DESKTOP &&
    isUnityDesktop(process.env.XDG_CURRENT_DESKTOP)) {
  process.env.XDG_CURRENT_DESKTOP = 'Unity';
}

// Quitting when the last window closes is the default, until the
// application decides for itself.
app.on('window-all-closed', () => {
  if (app.listenerCount('window-all-closed') === 1) app.quit();
});

const reportAppCodeLoaded = process.appCodeLoaded;
delete process.appCodeLoaded;
let appCodeReported = false;
function appCodeLoaded() {
  if (appCodeReported) return;
  appCodeReported = true;
  reportAppCodeLoaded();
}
// The start waits for a module's top-level code before "ready"; code that
// awaits "ready" itself (`await app.whenReady()` at the top level) would
// otherwise wait for a start that waits for it.
const { whenReady } = app;
app.whenReady = function () {
  appCodeLoaded();
  return whenReady.apply(this, arguments);
};

const mainPath = path.join(packagePath, mainName);
if (isESModule(packageJson, mainName)) {
  const { pathToFileURL } = require('url');
  const { esmLoader } = nativeRequire('internal/process/esm_loader');
  esmLoader.import(pathToFileURL(mainPath).href, undefined,
    Object.create(null))
    .then(() => appCodeLoaded())
    .catch((error) => {
      appCodeLoaded();
      process.emit('uncaughtException', error);
    });
} else {
  // A main script that loads an ES-module application itself (the default
  // application does) takes over the report, so that "ready" still waits
  // for the application's top-level code.
  let reportTaken = false;
  process._takeAppCodeLoaded = () => {
    reportTaken = true;
    return appCodeLoaded;
  };
  // The start-up only logs what the bundle throws: a main script that fails
  // to load is the application's uncaught exception, as for an ES module.
  try {
    process._firstFileName = Module._resolveFilename(mainPath, null, true);
    Module._load(mainPath, null, true);
  } catch (error) {
    process.emit('uncaughtException', error);
  }
  delete process._takeAppCodeLoaded;
  if (!reportTaken) appCodeLoaded();
}
