'use strict';

// The netLog module: the default session's net log, once the app is ready.
function isAppReady () {
  return process._linkedBinding('kestrune_browser_app').app.isReady();
}

function defaultNetLog () {
  return require('./session').defaultSession.netLog;
}

module.exports = {
  async startLogging (path, options) {
    if (!isAppReady()) return;
    return defaultNetLog().startLogging(path, options);
  },
  async stopLogging () {
    if (!isAppReady()) return;
    return defaultNetLog().stopLogging();
  },
  get currentlyLogging () {
    if (!isAppReady()) return false;
    return defaultNetLog().currentlyLogging;
  }
};
