'use strict';

// The `powerSaveBlocker` module: the native object, unchanged.
module.exports = process._linkedBinding('kestrune_browser_power_save_blocker').powerSaveBlocker;
