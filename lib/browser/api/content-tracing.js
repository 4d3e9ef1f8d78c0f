'use strict';

// The `contentTracing` module: the binding, unchanged.
module.exports = process._linkedBinding('kestrune_browser_content_tracing');
