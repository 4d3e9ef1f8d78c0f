'use strict';

// WebContentsView: a View that shows a page.

const View = require('./view');
const { WebContentsView } = process._linkedBinding('kestrune_browser_web_contents_view');

Object.setPrototypeOf(WebContentsView.prototype, View.prototype);

module.exports = WebContentsView;
