'use strict';

// The dialog module: file choosers, message boxes and the error box. The
// options are checked here; binding "kestrune_browser_dialog" shows them.

const dialogBinding = process._linkedBinding('kestrune_browser_dialog');

const apiExports = () => require('./exports');

const kOpenProperties = {
  openFile: 1 << 0,
  openDirectory: 1 << 1,
  multiSelections: 1 << 2,
  createDirectory: 1 << 3,
  showHiddenFiles: 1 << 4,
  promptToCreate: 1 << 5,
  noResolveAliases: 1 << 6,
  treatPackageAsDirectory: 1 << 7,
  dontAddToRecent: 1 << 8,
};

const kSaveProperties = {
  createDirectory: 1 << 0,
  showHiddenFiles: 1 << 1,
  treatPackageAsDirectory: 1 << 2,
  showOverwriteConfirmation: 1 << 3,
  dontAddToRecent: 1 << 4,
};

const kMessageBoxTypes = ['none', 'info', 'warning', 'error', 'question'];

let nextMessageBoxId = 0;

function propertiesToBits(properties, table) {
  let bits = 0;
  for (const name of properties) {
    if (Object.prototype.hasOwnProperty.call(table, name)) bits |= table[name];
  }
  return bits;
}

function checkAppReady() {
  if (!apiExports().app.isReady()) {
    throw new Error('dialog module can only be used after app is ready');
  }
}

// ([window], options): a missing first argument, null or a window is the
// parent; anything else is the options. Every window counts, not only
// those that show pages: a window taken as the options would lose them.
function isWindow(value) {
  const { BaseWindow, BrowserWindow } = apiExports();
  return (BaseWindow && value instanceof BaseWindow) ||
    (BrowserWindow && value instanceof BrowserWindow);
}

function splitWindowAndOptions(window, options) {
  if (window == null || isWindow(window)) return [window, options];
  return [null, window];
}

function checkString(value, message) {
  if (typeof value !== 'string') throw new TypeError(message);
}

function openDialog(sync, window, options) {
  checkAppReady();
  [window, options] = splitWindowAndOptions(window, options);
  if (options == null) options = { title: 'Open', properties: ['openFile'] };

  const {
    buttonLabel = '',
    defaultPath = '',
    filters = [],
    properties = ['openFile'],
    title = '',
    message = '',
    securityScopedBookmarks = false,
  } = options;

  if (!Array.isArray(properties)) {
    throw new TypeError('Properties must be an array');
  }
  checkString(title, 'Title must be a string');
  checkString(buttonLabel, 'Button label must be a string');
  checkString(defaultPath, 'Default path must be a string');
  checkString(message, 'Message must be a string');

  const settings = {
    title,
    buttonLabel,
    defaultPath,
    filters,
    message,
    securityScopedBookmarks,
    window,
    properties: propertiesToBits(properties, kOpenProperties),
  };
  return sync ? dialogBinding.showOpenDialogSync(settings) :
    dialogBinding.showOpenDialog(settings);
}

function saveDialog(sync, window, options) {
  checkAppReady();
  [window, options] = splitWindowAndOptions(window, options);
  if (options == null) options = { title: 'Save' };

  const {
    buttonLabel = '',
    defaultPath = '',
    filters = [],
    properties = [],
    title = '',
    message = '',
    securityScopedBookmarks = false,
    nameFieldLabel = '',
    showsTagField = true,
  } = options;

  checkString(title, 'Title must be a string');
  checkString(buttonLabel, 'Button label must be a string');
  checkString(defaultPath, 'Default path must be a string');
  checkString(message, 'Message must be a string');
  checkString(nameFieldLabel, 'Name field label must be a string');

  const settings = {
    buttonLabel,
    defaultPath,
    filters,
    title,
    message,
    securityScopedBookmarks,
    nameFieldLabel,
    showsTagField,
    window,
    properties: propertiesToBits(properties, kSaveProperties),
  };
  return sync ? dialogBinding.showSaveDialogSync(settings) :
    dialogBinding.showSaveDialog(settings);
}

// On Linux "&" marks the access key as "_" does in GTK.
function normalizeAccessKey(text) {
  if (typeof text !== 'string') return text;
  if (process.platform === 'darwin') {
    return text.replace(/&(&?)/g, '$1');
  }
  if (process.platform === 'linux') {
    return text.replace(/_/g, '__').replace(/&(.?)/g, (match, after) => {
      if (after === '&') return after;
      return `_${after}`;
    });
  }
  return text;
}

function messageBox(sync, window, options) {
  checkAppReady();
  [window, options] = splitWindowAndOptions(window, options);
  if (options == null) options = { type: 'none', message: '' };

  let {
    buttons = [],
    cancelId,
    signal,
    checkboxLabel = '',
    checkboxChecked,
    defaultId = -1,
    detail = '',
    icon = null,
    textWidth = 0,
    noLink = false,
    message = '',
    title = '',
    type = 'none',
  } = options;

  const messageBoxType = kMessageBoxTypes.indexOf(type);
  if (messageBoxType === -1) throw new TypeError('Invalid message box type');
  if (!Array.isArray(buttons)) throw new TypeError('Buttons must be an array');
  if (options.normalizeAccessKeys) buttons = buttons.map(normalizeAccessKey);

  checkString(title, 'Title must be a string');
  if (typeof noLink !== 'boolean') {
    throw new TypeError('noLink must be a boolean');
  }
  checkString(message, 'Message must be a string');
  checkString(detail, 'Detail must be a string');
  checkString(checkboxLabel, 'checkboxLabel must be a string');

  checkboxChecked = !!checkboxChecked;
  if (checkboxChecked && !checkboxLabel) {
    throw new Error('checkboxChecked requires that checkboxLabel also be passed');
  }

  // The answer when the box is closed without a button.
  if (cancelId == null) {
    cancelId = (defaultId !== 0 || buttons.length <= 1) ? 0 : 1;
    for (let i = 0; i < buttons.length; i++) {
      const text = String(buttons[i]).toLowerCase();
      if (text === 'cancel' || text === 'no') {
        cancelId = i;
        break;
      }
    }
  }

  let id;
  if (signal) {
    id = ++nextMessageBoxId;
    if (signal.aborted) {
      const response = cancelId;
      return sync ? response :
        Promise.resolve({ response, checkboxChecked });
    }
    signal.addEventListener('abort', () => dialogBinding._closeMessageBox(id));
  }

  const settings = {
    window,
    messageBoxType,
    buttons,
    id,
    defaultId,
    cancelId,
    noLink,
    title,
    message,
    detail,
    checkboxLabel,
    checkboxChecked,
    icon,
    textWidth,
  };
  return sync ? dialogBinding.showMessageBoxSync(settings) :
    dialogBinding.showMessageBox(settings);
}

module.exports = {
  showOpenDialog: (window, options) => openDialog(false, window, options),
  showOpenDialogSync: (window, options) => openDialog(true, window, options),
  showSaveDialog: (window, options) => saveDialog(false, window, options),
  showSaveDialogSync: (window, options) => saveDialog(true, window, options),
  showMessageBox: (window, options) => messageBox(false, window, options),
  showMessageBoxSync: (window, options) => messageBox(true, window, options),
  showErrorBox: (...args) => dialogBinding.showErrorBox(...args),
  showCertificateTrustDialog(window, options) {
    [window, options] = splitWindowAndOptions(window, options);
    if (options == null || typeof options !== 'object') {
      throw new TypeError('options must be an object');
    }
    const { certificate, message = '' } = options;
    if (certificate == null || typeof certificate !== 'object') {
      throw new TypeError('certificate must be an object');
    }
    checkString(message, 'message must be a string');
    return dialogBinding.showCertificateTrustDialog(window, certificate, message);
  },
};
