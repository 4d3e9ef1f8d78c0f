'use strict';

// The `pushNotifications` module: the native object, unchanged.
module.exports = process._linkedBinding('kestrune_browser_push_notifications').pushNotifications;
