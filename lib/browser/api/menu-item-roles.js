'use strict';

// Predefined menu items: their default labels, accelerators, submenus and
// actions. The values are those of this platform (Linux).

const apiExports = () => require('./exports');
const app = () => apiExports().app;

// The session whose spelling checker a togglespellchecker item reads.
function spellingSession(webContents) {
  if (webContents && webContents.session) return webContents.session;
  const { session } = apiExports();
  return session && session.defaultSession;
}

// A role's page may lack the command (a page object of another kind): the
// role then does nothing rather than throw out of the menu's click.
function pageCommand(webContents, name) {
  if (webContents && typeof webContents[name] === 'function') webContents[name]();
}

const roleList = {
  about: {
    label: 'About',
    appMethod: () => app().showAboutPanel(),
  },
  close: {
    label: 'Close',
    accelerator: 'CommandOrControl+W',
    windowMethod: (window) => window.close(),
  },
  copy: {
    label: 'Copy',
    accelerator: 'CommandOrControl+C',
    registerAccelerator: false,
    webContentsMethod: (webContents) => pageCommand(webContents, 'copy'),
  },
  cut: {
    label: 'Cut',
    accelerator: 'CommandOrControl+X',
    registerAccelerator: false,
    webContentsMethod: (webContents) => pageCommand(webContents, 'cut'),
  },
  delete: {
    label: 'Delete',
    webContentsMethod: (webContents) => pageCommand(webContents, 'delete'),
  },
  forcereload: {
    label: 'Force Reload',
    accelerator: 'Shift+CmdOrCtrl+R',
    windowMethod: (window) => window.webContents.reloadIgnoringCache(),
  },
  front: { label: 'Bring All to Front' },
  help: { label: 'Help' },
  hide: {
    get label() { return `Hide ${app().name}`; },
    accelerator: 'Command+H',
  },
  hideothers: { label: 'Hide Others', accelerator: 'Command+Alt+H' },
  minimize: {
    label: 'Minimize',
    accelerator: 'CommandOrControl+M',
    windowMethod: (window) => window.minimize(),
  },
  paste: {
    label: 'Paste',
    accelerator: 'CommandOrControl+V',
    registerAccelerator: false,
    webContentsMethod: (webContents) => pageCommand(webContents, 'paste'),
  },
  pasteandmatchstyle: {
    label: 'Paste and Match Style',
    accelerator: 'Shift+CommandOrControl+V',
    registerAccelerator: false,
    webContentsMethod: (webContents) => pageCommand(webContents, 'pasteAndMatchStyle'),
  },
  quit: {
    label: 'Quit',
    accelerator: 'CommandOrControl+Q',
    appMethod: () => app().quit(),
  },
  redo: {
    label: 'Redo',
    accelerator: 'Shift+CommandOrControl+Z',
    webContentsMethod: (webContents) => pageCommand(webContents, 'redo'),
  },
  reload: {
    label: 'Reload',
    accelerator: 'CmdOrCtrl+R',
    windowMethod: (window) => window.reload(),
  },
  resetzoom: {
    label: 'Actual Size',
    accelerator: 'CommandOrControl+0',
    webContentsMethod: (webContents) => { webContents.zoomLevel = 0; },
  },
  selectall: {
    label: 'Select All',
    accelerator: 'CommandOrControl+A',
    webContentsMethod: (webContents) => pageCommand(webContents, 'selectAll'),
  },
  services: { label: 'Services' },
  recentdocuments: { label: 'Open Recent' },
  clearrecentdocuments: { label: 'Clear Menu' },
  showsubstitutions: { label: 'Show Substitutions' },
  togglesmartquotes: { label: 'Smart Quotes' },
  togglesmartdashes: { label: 'Smart Dashes' },
  toggletextreplacement: { label: 'Text Replacement' },
  startspeaking: { label: 'Start Speaking' },
  stopspeaking: { label: 'Stop Speaking' },
  toggledevtools: {
    label: 'Toggle Developer Tools',
    accelerator: 'Ctrl+Shift+I',
    webContentsMethod: (webContents) => {
      const window = typeof webContents.getOwnerBrowserWindow === 'function' ?
        webContents.getOwnerBrowserWindow() : null;
      if (window) pageCommand(window.webContents, 'toggleDevTools');
    },
  },
  togglefullscreen: {
    label: 'Toggle Full Screen',
    accelerator: 'F11',
    windowMethod: (window) => window.setFullScreen(!window.isFullScreen()),
  },
  undo: {
    label: 'Undo',
    accelerator: 'CommandOrControl+Z',
    webContentsMethod: (webContents) => pageCommand(webContents, 'undo'),
  },
  unhide: { label: 'Show All' },
  window: { label: 'Window' },
  zoom: { label: 'Zoom' },
  zoomin: {
    label: 'Zoom In',
    accelerator: 'CommandOrControl+Plus',
    webContentsMethod: (webContents) => { webContents.zoomLevel += 0.5; },
  },
  zoomout: {
    label: 'Zoom Out',
    accelerator: 'CommandOrControl+-',
    webContentsMethod: (webContents) => { webContents.zoomLevel -= 0.5; },
  },
  togglespellchecker: {
    label: 'Check Spelling While Typing',
    get checked() {
      const webContents = apiExports().webContents;
      const focused = webContents && webContents.getFocusedWebContents ?
        webContents.getFocusedWebContents() : undefined;
      const session = spellingSession(focused);
      return session ? session.spellCheckerEnabled : false;
    },
    webContentsMethod: (webContents) => {
      const session = spellingSession(webContents);
      if (session) session.spellCheckerEnabled = !session.spellCheckerEnabled;
    },
  },
  // Submenus.
  appmenu: {
    get label() { return app().name; },
    submenu: [
      { role: 'about' },
      { type: 'separator' },
      { role: 'services' },
      { type: 'separator' },
      { role: 'hide' },
      { role: 'hideOthers' },
      { role: 'unhide' },
      { type: 'separator' },
      { role: 'quit' },
    ],
  },
  filemenu: {
    label: 'File',
    submenu: [{ role: 'quit' }],
  },
  editmenu: {
    label: 'Edit',
    submenu: [
      { role: 'undo' },
      { role: 'redo' },
      { type: 'separator' },
      { role: 'cut' },
      { role: 'copy' },
      { role: 'paste' },
      { role: 'delete' },
      { type: 'separator' },
      { role: 'selectAll' },
    ],
  },
  viewmenu: {
    label: 'View',
    submenu: [
      { role: 'reload' },
      { role: 'forceReload' },
      { role: 'toggleDevTools' },
      { type: 'separator' },
      { role: 'resetZoom' },
      { role: 'zoomIn' },
      { role: 'zoomOut' },
      { type: 'separator' },
      { role: 'togglefullscreen' },
    ],
  },
  windowmenu: {
    label: 'Window',
    submenu: [{ role: 'minimize' }, { role: 'zoom' }, { role: 'close' }],
  },
  sharemenu: {
    label: 'Share',
    submenu: [],
  },
};

const hasRole = (role) =>
  Object.prototype.hasOwnProperty.call(roleList, role);
const hasOwn = (object, key) =>
  Object.prototype.hasOwnProperty.call(object, key);

const canExecuteRole = (role) => {
  if (!hasRole(role)) return false;
  const entry = roleList[role];
  return !!(entry.appMethod || entry.windowMethod || entry.webContentsMethod);
};

function getDefaultType(role) {
  if (hasRole(role) && hasOwn(roleList[role], 'checked')) return 'checkbox';
  return 'normal';
}

function getDefaultLabel(role) {
  return hasRole(role) ? roleList[role].label : '';
}

function getCheckStatus(role) {
  if (hasRole(role)) return roleList[role].checked;
  return undefined;
}

function shouldOverrideCheckStatus(role) {
  return hasRole(role) && hasOwn(roleList[role], 'checked');
}

function getDefaultAccelerator(role) {
  if (hasRole(role)) return roleList[role].accelerator;
  return undefined;
}

function shouldRegisterAccelerator(role) {
  if (hasRole(role) && roleList[role].registerAccelerator !== undefined) {
    return roleList[role].registerAccelerator;
  }
  return true;
}

function getDefaultSubmenu(role) {
  if (!hasRole(role)) return undefined;
  const { submenu } = roleList[role];
  // Entries may be left out on some platforms.
  if (Array.isArray(submenu)) return submenu.filter((item) => item != null);
  return submenu;
}

function execute(role, focusedWindow, focusedWebContents) {
  if (!canExecuteRole(role)) return false;
  const { appMethod, windowMethod, webContentsMethod } = roleList[role];
  if (appMethod) {
    appMethod();
    return true;
  }
  if (windowMethod && focusedWindow != null) {
    windowMethod(focusedWindow);
    return true;
  }
  if (webContentsMethod && focusedWebContents != null) {
    webContentsMethod(focusedWebContents);
    return true;
  }
  return false;
}

module.exports = {
  roleList,
  getDefaultType,
  getDefaultLabel,
  getCheckStatus,
  shouldOverrideCheckStatus,
  getDefaultAccelerator,
  shouldRegisterAccelerator,
  getDefaultSubmenu,
  execute,
};
