'use strict';

// The `clipboard` module of the browser process: the binding, unchanged.
module.exports = process._linkedBinding('kestrune_common_clipboard');
