'use strict';

const { globalShortcut } = process._linkedBinding('kestrune_browser_global_shortcut');

module.exports = globalShortcut;
