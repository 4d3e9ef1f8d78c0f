'use strict';

// The `nativeImage` module: the binding's factories, unchanged.
module.exports = process._linkedBinding('kestrune_common_native_image').nativeImage;
