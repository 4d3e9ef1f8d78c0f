'use strict';

// The main process's side of the DevTools front end: its embedder
// messages, native context menus, file selection and confirm dialogs.

const { dialog, Menu } = require('./api/exports');
const fs = require('fs');
const { ipcMainInternal } = require('./ipc-main-internal');
const { handleSync } = require('./ipc-main-internal-utils');

// The front end's messages to its embedder; the page's object checks that
// the sender is a DevTools front end.
ipcMainInternal.on('DEVTOOLS_EMBEDDER_MESSAGE', (event, message) => {
  if (typeof message !== 'string') return;
  event.sender._handleDevToolsEmbedderMessage(message);
});

const assertChromeDevTools = function (contents, api) {
  const url = contents.getURL();
  if (new URL(url).protocol !== 'devtools:') {
    console.error(`Blocked ${url} from calling ${api}`);
    throw new Error(`Blocked ${api}`);
  }
};

const convertToMenuTemplate = function (items, handler) {
  return items.map(function (item) {
    const transformed = item.type === 'subMenu'
      ? {
          type: 'submenu',
          label: item.label,
          enabled: item.enabled,
          submenu: convertToMenuTemplate(item.subItems, handler),
        }
      : item.type === 'separator'
        ? { type: 'separator' }
        : item.type === 'checkbox'
          ? { type: 'checkbox', label: item.label, enabled: item.enabled, checked: item.checked }
          : { type: 'normal', label: item.label, enabled: item.enabled };
    if (item.id != null) {
      transformed.click = () => handler(item.id);
    }
    return transformed;
  });
};

const getEditMenuItems = function () {
  return [
    { role: 'undo' },
    { role: 'redo' },
    { type: 'separator' },
    { role: 'cut' },
    { role: 'copy' },
    { role: 'paste' },
    { role: 'pasteAndMatchStyle' },
    { role: 'delete' },
    { role: 'selectAll' },
  ];
};

ipcMainInternal.handle('INSPECTOR_CONTEXT_MENU', function (event, items, isEditMenu) {
  return new Promise((resolve) => {
    assertChromeDevTools(event.sender, 'window.InspectorFrontendHost.showContextMenuAtPoint()');
    const template = isEditMenu ? getEditMenuItems() : convertToMenuTemplate(items, resolve);
    const menu = Menu.buildFromTemplate(template);
    const window = event.sender.getOwnerBrowserWindow();
    menu.popup({ window, callback: () => resolve() });
  });
});

ipcMainInternal.handle('INSPECTOR_SELECT_FILE', async function (event) {
  assertChromeDevTools(event.sender, 'window.UI.createFileSelectorElement()');
  const result = await dialog.showOpenDialog({});
  if (result.canceled) return [];
  const path = result.filePaths[0];
  const data = await fs.promises.readFile(path);
  return [path, data];
});

handleSync('INSPECTOR_CONFIRM', async function (event, message = '', title = '') {
  assertChromeDevTools(event.sender, 'window.confirm()');
  const options = {
    message: String(message),
    title: String(title),
    buttons: ['OK', 'Cancel'],
    cancelId: 1,
  };
  const window = event.sender.getOwnerBrowserWindow();
  const { response } = await dialog.showMessageBox(window, options);
  return response === 0;
});
