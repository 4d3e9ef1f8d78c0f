'use strict';

// The `shell` module: the binding's functions, unchanged.
module.exports = process._linkedBinding('kestrune_common_shell');
