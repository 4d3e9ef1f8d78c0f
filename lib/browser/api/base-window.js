'use strict';

// BaseWindow: the native class of binding "kestrune_browser_base_window",
// made an event emitter, with the application menu and the focused-window
// lookup.

const { EventEmitter } = require('events');
const { BaseWindow } = process._linkedBinding('kestrune_browser_base_window');

Object.setPrototypeOf(BaseWindow.prototype, EventEmitter.prototype);

BaseWindow.prototype._init = function () {
  // Every new window shows the application menu.
  const applicationMenu = require('./menu').getApplicationMenu();
  if (applicationMenu) this.setMenu(applicationMenu);
};

Object.defineProperty(BaseWindow.prototype, 'autoHideMenuBar', {
  get: function () { return this.isMenuBarAutoHide(); },
  set: function (autoHide) { this.setAutoHideMenuBar(autoHide); },
});

Object.defineProperty(BaseWindow.prototype, 'menuBarVisible', {
  get: function () { return this.isMenuBarVisible(); },
  set: function (visible) { this.setMenuBarVisibility(visible); },
});

Object.defineProperty(BaseWindow.prototype, 'title', {
  get: function () { return this.getTitle(); },
  set: function (title) { this.setTitle(title); },
});

BaseWindow.getFocusedWindow = () =>
  BaseWindow.getAllWindows().find((window) => window.isFocused());

module.exports = BaseWindow;
