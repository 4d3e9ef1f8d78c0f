'use strict';
// Where the checks reach webFrame: the preload's world.
globalThis.webFrame = require('kestrune').webFrame;
