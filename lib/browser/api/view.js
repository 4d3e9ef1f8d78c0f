'use strict';

// View: a plain toolkit view, the content of a window.

const { View } = process._linkedBinding('kestrune_browser_view');

module.exports = View;
