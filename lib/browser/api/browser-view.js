'use strict';

// BrowserView: a second page laid over a window's content.

const { BrowserView } = process._linkedBinding('kestrune_browser_browser_view');

module.exports = BrowserView;
