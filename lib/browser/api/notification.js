'use strict';

// The `Notification` class, with `isSupported` as its static function.
const { Notification, isSupported } =
  process._linkedBinding('kestrune_browser_notification');

Notification.isSupported = isSupported;

module.exports = Notification;
