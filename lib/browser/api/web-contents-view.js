'use strict';

// WebContentsView: a View that shows a page.

const View = require('./view');
// The pages made here have the page methods of the web contents module.
require('./web-contents');
const { WebContentsView } = process._linkedBinding('kestrune_browser_web_contents_view');

Object.setPrototypeOf(WebContentsView.prototype, View.prototype);

module.exports = WebContentsView;
