'use strict';

// The frame of the script context that loaded it (a sub-frame's own when a
// sub-frame runs the framework's environment).
const { mainFrame } = process._linkedBinding('kestrune_renderer_web_frame');

module.exports = mainFrame;
