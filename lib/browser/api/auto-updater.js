'use strict';

// The `autoUpdater` module. This platform's updater does nothing but answer
// its methods and announce quitAndInstall().
module.exports = require('./auto-updater/auto-updater-native');
