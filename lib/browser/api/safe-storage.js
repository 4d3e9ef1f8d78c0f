'use strict';

// The `safeStorage` module: the native binding's functions, unchanged.
module.exports = process._linkedBinding('kestrune_browser_safe_storage');
