'use strict';

// The DevTools front end's way to its embedder: the host object its
// compatibility layer sends embedder messages through, native context
// menus and a confirm dialog of the main process.

const { ipcRendererInternal } = require('./ipc-renderer-internal');
const { invokeSync } = require('./ipc-renderer-internal-utils');

// Runs a call of the front end's own API object in the page's world.
const callFrontEnd = (method, ...args) => {
  const webFrame = require('./api/web-frame');
  const code = `DevToolsAPI.${method}(${args.map((a) => JSON.stringify(a)).join(', ')})`;
  webFrame.executeJavaScript(code).catch(() => {});
};

// Only what a menu shows crosses to the main process.
const menuItems = (items) => (Array.isArray(items) ? items : []).map((item) => ({
  type: String(item.type),
  id: typeof item.id === 'number' ? item.id : undefined,
  label: item.label === undefined ? undefined : String(item.label),
  enabled: item.enabled !== false,
  checked: !!item.checked,
  subItems: item.subItems ? menuItems(item.subItems) : undefined,
}));

exports.inspectorInit = function () {
  const host = {
    platform () { return 'linux'; },
    isHostedMode () { return false; },
    zoomFactor () { return 1; },
    copyText (text) {
      const clipboard = require('./api/clipboard');
      clipboard.writeText(String(text));
    },
    isolatedFileSystem () { return null; },
    upgradeDraggedFileSystemPermissions () {},
    sendMessageToEmbedder (message) {
      ipcRendererInternal.send('DEVTOOLS_EMBEDDER_MESSAGE', String(message));
    },
    showContextMenuAtPoint (x, y, items) {
      ipcRendererInternal.invoke('INSPECTOR_CONTEXT_MENU', menuItems(items), false)
        .then((id) => {
          if (id !== undefined) callFrontEnd('contextMenuItemSelected', id);
          callFrontEnd('contextMenuCleared');
        }, () => callFrontEnd('contextMenuCleared'));
    },
  };
  const confirm = (message, title) => invokeSync('INSPECTOR_CONFIRM', message, title);
  if (process.contextIsolated) {
    const { internalContextBridge } = require('./api/context-bridge');
    internalContextBridge.overrideGlobalValueFromIsolatedWorld(['DevToolsHost'], host);
    internalContextBridge.overrideGlobalValueFromIsolatedWorld(['confirm'], confirm);
  } else {
    window.DevToolsHost = host;
    window.confirm = confirm;
  }
};
