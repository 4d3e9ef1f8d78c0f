'use strict';

module.exports = process._linkedBinding('kestrune_browser_auto_updater').autoUpdater;
