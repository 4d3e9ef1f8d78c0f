'use strict';

// The `Tray` class, as the native module makes it.
module.exports = process._linkedBinding('kestrune_browser_tray').Tray;
