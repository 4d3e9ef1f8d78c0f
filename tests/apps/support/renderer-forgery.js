'use strict';

// The suite's compromised renderer (tests/fixtures/addons/renderer_forgery.cc),
// built beside the executable: a page with Node integration loads it and
// sends on its frame's pipes what a well-behaved renderer never sends.
const path = require('path');

const rendererForgeryPath = path.join(
  path.dirname(process.env.KESTRUNE_EXE || process.execPath),
  'test_fixtures', 'addons', 'renderer_forgery.node');

exports.rendererForgeryPath = rendererForgeryPath;
exports.loadRendererForgery = () => require(rendererForgeryPath);
