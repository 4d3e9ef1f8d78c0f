'use strict';

// The browser process's API modules, in the order the API object lists
// them. Each is loaded on first access only.
module.exports = [
  { name: 'app', loader: () => require('./app') },
  { name: 'BaseWindow', loader: () => require('./base-window') },
  { name: 'clipboard', loader: () => require('./clipboard') },
  { name: 'crashReporter', loader: () => require('./crash-reporter') },
  { name: 'dialog', loader: () => require('./dialog') },
  { name: 'Menu', loader: () => require('./menu') },
  { name: 'MenuItem', loader: () => require('./menu-item') },
  { name: 'MessageChannelMain', loader: () => require('./message-channel') },
  { name: 'ShareMenu', loader: () => require('./share-menu') },
  { name: 'desktopCapturer', loader: () => require('./desktop-capturer') },
  { name: 'globalShortcut', loader: () => require('./global-shortcut') },
  { name: 'powerMonitor', loader: () => require('./power-monitor') },
  { name: 'powerSaveBlocker', loader: () => require('./power-save-blocker') },
  { name: 'pushNotifications', loader: () => require('./push-notifications') },
  { name: 'safeStorage', loader: () => require('./safe-storage') },
  { name: 'screen', loader: () => require('./screen') },
  { name: 'utilityProcess', loader: () => require('./utility-process') },
  // System services.
  { name: 'nativeTheme', loader: () => require('./native-theme') },
  { name: 'systemPreferences', loader: () => require('./system-preferences') },
  { name: 'contentTracing', loader: () => require('./content-tracing') },
  { name: 'autoUpdater', loader: () => require('./auto-updater') },
  // Windows and their views.
  { name: 'BaseWindow', loader: () => require('./base-window') },
  { name: 'ImageView', loader: () => require('./views/image-view') },
  { name: 'View', loader: () => require('./view') },
  { name: 'BrowserView', loader: () => require('./browser-view') },
  { name: 'BrowserWindow', loader: () => require('./browser-window') },
  { name: 'WebContentsView', loader: () => require('./web-contents-view') },
  // Pages.
  { name: 'webContents', loader: () => require('./web-contents') },
];
