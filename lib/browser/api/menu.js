'use strict';

// Menu: the native class of binding "kestrune_browser_menu" completed with
// its items, radio groups, pop-ups and the application menu.

const { Menu, ensureDisplay } = process._linkedBinding('kestrune_browser_menu');
const MenuItem = require('./menu-item');
const { sortMenuItems } = require('./menu-utils');
const defaultMenu = require('../default-menu');

const apiExports = () => require('./exports');

let applicationMenu = null;
let groupIdIndex = 0;
// The checked state of each radio item, behind its `checked` accessor.
const checked = new WeakMap();

// The window classes, once scripts can open windows.
function windowClasses() {
  const exports = apiExports();
  return { BaseWindow: exports.BaseWindow, BrowserWindow: exports.BrowserWindow };
}

function allWindows() {
  const { BaseWindow } = windowClasses();
  return BaseWindow ? BaseWindow.getAllWindows() : [];
}

function focusedWindow() {
  const { BaseWindow } = windowClasses();
  return BaseWindow ? BaseWindow.getFocusedWindow() : undefined;
}

function focusedWebContents() {
  const { webContents } = apiExports();
  return webContents ? webContents.getFocusedWebContents() : undefined;
}

// Answers of the native menu model, by command id.

Menu.prototype._init = function () {
  this.commandsMap = {};
  this.groupsMap = {};
  this.items = [];
};

Menu.prototype._isCommandIdChecked = function (id) {
  const item = this.commandsMap[id];
  if (!item) return false;
  return item.getCheckStatus();
};

Menu.prototype._isCommandIdEnabled = function (id) {
  return this.commandsMap[id] ? this.commandsMap[id].enabled : false;
};

Menu.prototype._shouldCommandIdWorkWhenHidden = function (id) {
  return this.commandsMap[id] ?
    !!this.commandsMap[id].acceleratorWorksWhenHidden : false;
};

Menu.prototype._isCommandIdVisible = function (id) {
  return this.commandsMap[id] ? this.commandsMap[id].visible : false;
};

Menu.prototype._getAcceleratorForCommandId = function (id, useDefaultAccelerator) {
  const command = this.commandsMap[id];
  if (!command) return undefined;
  if (command.accelerator != null) return command.accelerator;
  if (useDefaultAccelerator) return command.getDefaultRoleAccelerator();
  return undefined;
};

Menu.prototype._shouldRegisterAcceleratorForCommandId = function (id) {
  return this.commandsMap[id] ?
    this.commandsMap[id].registerAccelerator : false;
};

// Every item's state in one answer, for a menu about to show: pairs of
// command id and bits (visible 1, enabled 2, checked 4, accelerator set 8),
// read as the questions above read them.
Menu.prototype._getItemStates = function () {
  const states = [];
  for (const { commandId } of this.items) {
    const item = this.commandsMap[commandId];
    if (!item) continue;
    states.push(commandId,
      (item.visible ? 1 : 0) | (item.enabled ? 2 : 0) |
      ((item.type === 'checkbox' || item.type === 'radio') &&
        item.getCheckStatus() ? 4 : 0) |
      (item.accelerator != null ? 8 : 0));
  }
  return states;
};

Menu.prototype._executeCommand = function (event, id) {
  const command = this.commandsMap[id];
  if (!command) return;
  const { BrowserWindow } = windowClasses();
  const window = focusedWindow();
  command.click(event,
    BrowserWindow && window instanceof BrowserWindow ? window : undefined,
    focusedWebContents());
};

Menu.prototype._menuWillShow = function () {
  // A radio group shows one item checked: its first when none is.
  for (const id of Object.keys(this.groupsMap)) {
    const group = this.groupsMap[id];
    if (!group.some((item) => item.checked) && group.length > 0) {
      group[0].checked = true;
    }
  }
};

// Public methods.

Menu.prototype.popup = function (options = {}) {
  if (options == null || typeof options !== 'object') {
    throw new TypeError('Options must be an object');
  }
  let { window, x, y, positioningItem, sourceType, callback } = options;

  if (!callback || typeof callback !== 'function') callback = () => {};
  if (typeof x !== 'number') x = -1;
  if (typeof y !== 'number') y = -1;
  if (typeof positioningItem !== 'number') positioningItem = -1;
  if (typeof sourceType !== 'string' || !sourceType) sourceType = 'mouse';

  ensureDisplay();
  const windows = allWindows();
  if (!windows.includes(window)) {
    window = focusedWindow() || windows[0];
    if (!window) {
      throw new Error('Cannot open Menu without a BaseWindow present');
    }
  }

  this.popupAt(window, x, y, positioningItem, sourceType, callback);
  return { browserWindow: window, x, y, position: positioningItem };
};

Menu.prototype.closePopup = function (window) {
  const { BaseWindow } = windowClasses();
  if (BaseWindow && window instanceof BaseWindow) {
    this.closePopupAt(window.id);
  } else {
    // Every window's pop-up of this menu.
    this.closePopupAt(-1);
  }
};

Menu.prototype.getMenuItemById = function (id) {
  const items = this.items;
  let found = items.find((item) => item.id === id) || null;
  for (let i = 0; !found && i < items.length; i++) {
    const { submenu } = items[i];
    if (submenu) found = submenu.getMenuItemById(id);
  }
  return found;
};

Menu.prototype.append = function (item) {
  return this.insert(this.getItemCount(), item);
};

Menu.prototype.insert = function (pos, item) {
  if ((item ? item.constructor : undefined) !== MenuItem) {
    throw new TypeError('Invalid item');
  }
  if (pos < 0) {
    throw new RangeError(`Position ${pos} cannot be less than 0`);
  } else if (pos > this.getItemCount()) {
    throw new RangeError(
      `Position ${pos} cannot be greater than the total MenuItem count`);
  }

  switch (item.type) {
    case 'normal': this.insertItem(pos, item.commandId, item.label); break;
    case 'checkbox': this.insertCheckItem(pos, item.commandId, item.label); break;
    case 'separator': this.insertSeparator(pos); break;
    case 'submenu':
      this.insertSubMenu(pos, item.commandId, item.label, item.submenu);
      break;
    case 'radio':
      item.overrideReadOnlyProperty('groupId', generateGroupId(this.items, pos));
      if (this.groupsMap[item.groupId] == null) {
        this.groupsMap[item.groupId] = [];
      }
      this.groupsMap[item.groupId].push(item);
      // Checking one item of a group unchecks the others.
      checked.set(item, item.checked);
      Object.defineProperty(item, 'checked', {
        enumerable: true,
        get: () => checked.get(item),
        set: () => {
          for (const other of this.groupsMap[item.groupId]) {
            if (other !== item) checked.set(other, false);
          }
          checked.set(item, true);
        },
      });
      this.insertRadioItem(pos, item.commandId, item.label, item.groupId);
      break;
  }

  if (item.sublabel) this.setSublabel(pos, item.sublabel);
  if (item.toolTip) this.setToolTip(pos, item.toolTip);
  if (item.icon) this.setIcon(pos, item.icon);
  if (item.role) this.setRole(pos, item.role);

  // Added read-only in one step where the item has no menu yet: turning a
  // property read-only afterwards is slow for menus of many items.
  if (Object.prototype.hasOwnProperty.call(item, 'menu')) {
    item.overrideReadOnlyProperty('menu', this);
  } else {
    Object.defineProperty(item, 'menu',
      { value: this, enumerable: true, writable: false });
  }

  this.items.splice(pos, 0, item);
  this.commandsMap[item.commandId] = item;
};

// Statics.

Menu.getApplicationMenu = () => applicationMenu;

Menu.sendActionToFirstResponder = process._linkedBinding('kestrune_browser_menu')
  .sendActionToFirstResponder;

Menu.setApplicationMenu = function (menu) {
  if (menu && menu.constructor !== Menu) {
    throw new TypeError('Invalid menu');
  }
  applicationMenu = menu;
  defaultMenu.setApplicationMenuWasSet();
  for (const window of allWindows()) window.setMenu(menu);
};

Menu.buildFromTemplate = function (template) {
  if (!Array.isArray(template)) {
    throw new TypeError('Invalid template for Menu: Menu template must be an array');
  }
  if (!areValidTemplateItems(template)) {
    throw new TypeError('Invalid template for MenuItem: must have at least one of label, role or type');
  }

  const sorted = sortTemplate(template);
  const filtered = removeExtraSeparators(sorted);

  const menu = new Menu();
  for (const item of filtered) {
    if (item instanceof MenuItem) {
      menu.append(item);
    } else {
      menu.append(new MenuItem(item));
    }
  }
  return menu;
};

// Helpers.

function areValidTemplateItems(template) {
  return template.every((item) =>
    item != null && typeof item === 'object' &&
    (Object.prototype.hasOwnProperty.call(item, 'label') ||
     Object.prototype.hasOwnProperty.call(item, 'role') ||
     item.type === 'separator'));
}

function sortTemplate(template) {
  const sorted = sortMenuItems(template);
  for (const item of sorted) {
    if (Array.isArray(item.submenu)) item.submenu = sortTemplate(item.submenu);
  }
  return sorted;
}

// Runs of separators keep their first, and none stays at either end;
// items set invisible are never taken out.
function removeExtraSeparators(items) {
  const ret = items.filter((e, idx, arr) => {
    if (e.visible === false) return true;
    return e.type !== 'separator' || idx === 0 || arr[idx - 1].type !== 'separator';
  });
  return ret.filter((e, idx, arr) => {
    if (e.visible === false) return true;
    return e.type !== 'separator' || (idx !== 0 && idx !== arr.length - 1);
  });
}

function generateGroupId(items, pos) {
  if (pos > 0) {
    for (let idx = pos - 1; idx >= 0; idx--) {
      if (items[idx].type === 'radio') return items[idx].groupId;
      if (items[idx].type === 'separator') break;
    }
  } else if (items.length > 0) {
    for (let idx = pos; idx < items.length; idx++) {
      if (items[idx].type === 'radio') return items[idx].groupId;
      if (items[idx].type === 'separator') break;
    }
  }
  groupIdIndex += 1;
  return groupIdIndex;
}

module.exports = Menu;
