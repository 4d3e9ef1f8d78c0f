'use strict';

// The `nativeTheme` module: the binding's object, unchanged.
module.exports = process._linkedBinding('kestrune_browser_native_theme').nativeTheme;
