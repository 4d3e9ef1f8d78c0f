'use strict';

// BrowserView: a second page laid over a window's content.

// The pages made here have the page methods of the web contents module.
require('./web-contents');

const { BrowserView } = process._linkedBinding('kestrune_browser_browser_view');

module.exports = BrowserView;
