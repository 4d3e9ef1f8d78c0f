'use strict';

// BaseWindow: the native class of binding "kestrune_browser_base_window",
// made an event emitter, with the application menu, the accessor
// properties and the focused-window lookup.

const { EventEmitter } = require('events');
const { BaseWindow } = process._linkedBinding('kestrune_browser_base_window');

Object.setPrototypeOf(BaseWindow.prototype, EventEmitter.prototype);

BaseWindow.prototype._init = function () {
  // Every new window shows the application menu.
  const { applicationMenu } = require('./app');
  if (applicationMenu) this.setMenu(applicationMenu);
};

// Each property calls its methods through `this`, so that a subclass that
// replaces a method changes the property as well.
const accessors = [
  ['autoHideMenuBar', 'isMenuBarAutoHide', 'setAutoHideMenuBar'],
  ['visibleOnAllWorkspaces', 'isVisibleOnAllWorkspaces', 'setVisibleOnAllWorkspaces'],
  ['fullScreen', 'isFullScreen', 'setFullScreen'],
  ['simpleFullScreen', 'isSimpleFullScreen', 'setSimpleFullScreen'],
  ['focusable', 'isFocusable', 'setFocusable'],
  ['kiosk', 'isKiosk', 'setKiosk'],
  ['documentEdited', 'isDocumentEdited', 'setDocumentEdited'],
  ['shadow', 'hasShadow', 'setHasShadow'],
  ['representedFilename', 'getRepresentedFilename', 'setRepresentedFilename'],
  ['minimizable', 'isMinimizable', 'setMinimizable'],
  ['title', 'getTitle', 'setTitle'],
  ['maximizable', 'isMaximizable', 'setMaximizable'],
  ['resizable', 'isResizable', 'setResizable'],
  ['menuBarVisible', 'isMenuBarVisible', 'setMenuBarVisibility'],
  ['fullScreenable', 'isFullScreenable', 'setFullScreenable'],
  ['closable', 'isClosable', 'setClosable'],
  ['movable', 'isMovable', 'setMovable'],
];
for (const [name, getter, setter] of accessors) {
  Object.defineProperty(BaseWindow.prototype, name, {
    get: function () { return this[getter](); },
    set: function (value) { this[setter](value); },
  });
}

BaseWindow.getFocusedWindow = () =>
  BaseWindow.getAllWindows().find((window) => window.isFocused());

module.exports = BaseWindow;
