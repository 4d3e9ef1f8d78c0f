'use strict';

// Entry of the browser process's start-up bundle: finds the application,
// applies its package.json and loads its main script.

const { markBundle } = require('../common/bundle');
const { initCommon } = require('../common/init');
const { applyPackageJson, isUnityDesktop } = require('./app-package');

markBundle('browser_init');

const { esmLoader: nodeEsmLoader } = require('../node/node-internals');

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

// The framework's own requests of pages.
require('./rpc-server');
// The main process's side of <webview> elements.
require('./guest-view-manager');
// The DevTools front end's requests.
require('./devtools');

// An error box once the application is ready; before that the box's
// text goes to standard error.
function reportUncaughtException(error) {
  const title = 'A JavaScript error occurred in the main process';
  const stack = error && error.stack;
  const detail = stack || `${error && error.name}: ${error && error.message}`;
  apiExports.dialog.showErrorBox(title, `Uncaught Exception:\n${detail}`);
}

// An uncaught error is reported, not fatal, unless the application listens
// itself.
process.on('uncaughtException', function onUncaughtException(error) {
  if (process.listenerCount('uncaughtException') > 1) return;
  Promise.resolve().then(() => reportUncaughtException(error));
});

const { app } = apiExports;

if (require('../node/node-internals').getOptionValue('--trace-sync-io')) {
  require('./trace-sync-io').startSyncIOTracing(app);
}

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

// The browser pumps the loop until it hears that the application's code is
// in; it hears it once, from a loaded main script or from a failed start.
let reportAppCodeLoaded = null;
let appCodeReported = false;
function takeAppCodeLoaded() {
  if (reportAppCodeLoaded) return;
  reportAppCodeLoaded = process.appCodeLoaded;
  delete process.appCodeLoaded;
}
function appCodeLoaded() {
  takeAppCodeLoaded();
  if (appCodeReported) return;
  appCodeReported = true;
  if (typeof reportAppCodeLoaded === 'function') reportAppCodeLoaded();
}

// A start that cannot find or apply the application, or whose report of
// the main script's error fails itself, has no application code left to end
// the process. The report comes first: the exit in the next tick would come
// before the listener's deferred one.
function failStart(error) {
  process.nextTick(() => process.exit(1));
  try {
    reportUncaughtException(error);
  } finally {
    appCodeLoaded();
  }
}

function start() {
  app.on('quit', (event, exitCode) => {
    process.emit('exit', exitCode);
  });
  // Ending the process is the lifecycle's job: it closes windows and ends
  // the main loop in order.
  process.exit = (...args) => app.exit(...args);

  const found = findApplication();
  if (!found) throw new Error('Unable to find a valid app');
  const v8 = require('v8');
  const { mainPath, esModule } =
    applyPackageJson(app, found.packageJson, found.packagePath, v8);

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

  app.once('will-finish-launching',
    require('./default-menu').setDefaultApplicationMenu);

  takeAppCodeLoaded();
  // The start waits for a module's top-level code before "ready"; code that
  // awaits "ready" itself (`await app.whenReady()` at the top level) would
  // otherwise wait for a start that waits for it.
  const { whenReady } = app;
  app.whenReady = function () {
    appCodeLoaded();
    return whenReady.apply(this, arguments);
  };

  if (esModule) {
    const { pathToFileURL } = require('url');
    nodeEsmLoader().import(pathToFileURL(mainPath).href, undefined,
      Object.create(null))
      .then(() => appCodeLoaded())
      .catch((error) => {
        appCodeLoaded();
        process.emit('uncaughtException', error);
      });
    return;
  }

  // A main script that loads an application itself (the default application
  // does) applies that application's package as an installed one is
  // applied, and takes over the report, so that "ready" still waits for an
  // ES-module application's top-level code.
  let reportTaken = false;
  process._takeAppCodeLoaded = () => {
    reportTaken = true;
    return appCodeLoaded;
  };
  process._applyAppPackage = (packageJson, appPath) =>
    applyPackageJson(app, packageJson, appPath, v8);
  // The start-up only logs what the bundle throws: a main script that fails
  // to load is the application's uncaught exception, as for an ES module.
  try {
    process._firstFileName = Module._resolveFilename(mainPath, null, true);
    Module._load(mainPath, null, true);
  } catch (error) {
    process.emit('uncaughtException', error);
  } finally {
    delete process._takeAppCodeLoaded;
    delete process._applyAppPackage;
    if (!reportTaken) appCodeLoaded();
  }
}

try {
  start();
} catch (error) {
  failStart(error);
}
