'use strict';

// The framework's own requests of pages' renderer bundles, on internal
// channels that applications never see.

const fs = require('fs');
const { ipcMainInternal } = require('./ipc-main-internal');
const { handleSync } = require('./ipc-main-internal-utils');
const clipboard = require('./api/clipboard');

ipcMainInternal.on('BROWSER_WINDOW_CLOSE', function (event) {
  const window = event.sender.getOwnerBrowserWindow();
  if (window) window.close();
  event.returnValue = null;
});

ipcMainInternal.handle('BROWSER_GET_LAST_WEB_PREFERENCES', function (event) {
  return event.sender.getLastWebPreferences();
});

ipcMainInternal.handle('BROWSER_GET_PROCESS_MEMORY_INFO', function (event) {
  return event.sender._getProcessMemoryInfo();
});

// Which clipboard methods a renderer may have run here.
const clipboardMethods = (() => {
  switch (process.platform) {
    case 'linux': return new Set(Object.keys(clipboard));
    case 'darwin': return new Set(['readFindText', 'writeFindText']);
    default: return new Set();
  }
})();

handleSync('BROWSER_CLIPBOARD_SYNC', function (event, method, ...args) {
  if (!clipboardMethods.has(method)) {
    throw new Error(`Invalid method: ${method}`);
  }
  return clipboard[method](...args);
});

async function readPreload(preloadPath) {
  try {
    return { preloadPath, preloadSrc: await fs.promises.readFile(preloadPath, 'utf8'), preloadError: null };
  } catch (error) {
    return { preloadPath, preloadSrc: null, preloadError: error };
  }
}

handleSync('BROWSER_SANDBOX_LOAD', async function (event) {
  const preloadScripts = await Promise.all(event.sender._getPreloadPaths().map(readPreload));
  return {
    preloadScripts,
    process: {
      arch: process.arch,
      platform: process.platform,
      env: { ...process.env },
      version: process.version,
      versions: process.versions,
      execPath: process.helperExecPath,
    },
  };
});

handleSync('BROWSER_NONSANDBOX_LOAD', function (event) {
  return { preloadPaths: event.sender._getPreloadPaths() };
});

ipcMainInternal.on('BROWSER_PRELOAD_ERROR', function (event, preloadPath, error) {
  event.sender.emit('preload-error', event, preloadPath, error);
});
