'use strict';

// MenuItem: one item of a menu, with the defaults of its role.

const roles = require('./menu-item-roles');
const { isOptionsObject } = require('../../common/options-object');

let nextCommandId = 0;

const kTypes = ['normal', 'separator', 'submenu', 'checkbox', 'radio'];

function lazyMenu() {
  return require('./menu');
}

// Items set no accelerator of their own on this platform.
const noAccelerator = () => null;

// Fixed once the item is made.
const kReadOnly = ['type', 'role', 'accelerator', 'icon', 'submenu', 'commandId'];

const MenuItem = function MenuItem(options) {
  const Menu = lazyMenu();
  if (typeof options === 'object' && options !== null && !isOptionsObject(options)) {
    throw new TypeError('Invalid options for MenuItem');
  }

  // Options (own or inherited) fill what the item has not. The read-only
  // fields are held apart and added last, already read-only: changing a
  // property to read-only afterwards costs each item a slow object shape.
  const fixed = {};
  for (const key in options) {
    if (kReadOnly.includes(key)) fixed[key] = options[key];
    else if (!(key in this)) this[key] = options[key];
  }
  let { type, role, submenu } = fixed;
  if (typeof role === 'string' || role instanceof String) {
    role = role.toLowerCase();
  }
  if (submenu == null) submenu = roles.getDefaultSubmenu(role);
  if (submenu != null && submenu.constructor !== Menu) {
    submenu = Menu.buildFromTemplate(submenu);
  }
  if (type == null && submenu != null) type = 'submenu';
  if (type === 'submenu' && (submenu == null || submenu.constructor !== Menu)) {
    throw new Error('Invalid submenu');
  }
  if (type == null) type = roles.getDefaultType(role);
  if (!kTypes.includes(type)) {
    throw new Error(`Unknown menu item type: ${type}`);
  }

  // Defaults fill what is null or undefined.
  const fill = (name, value) => {
    if (this[name] == null) this[name] = value;
  };
  fill('label', roles.getDefaultLabel(role));
  fill('sublabel', '');
  fill('toolTip', '');
  fill('enabled', true);
  fill('visible', true);
  fill('checked', false);
  fill('acceleratorWorksWhenHidden', true);
  fill('registerAccelerator', roles.shouldRegisterAccelerator(role));

  const readOnly = (name, value) => Object.defineProperty(this, name,
    { value: value == null ? null : value, enumerable: true, writable: false });
  readOnly('type', type);
  readOnly('role', role);
  readOnly('accelerator', fixed.accelerator);
  readOnly('icon', fixed.icon);
  readOnly('submenu', submenu);
  // Every item takes a number, also one that brings its own.
  const nextId = ++nextCommandId;
  readOnly('commandId', fixed.commandId == null ? nextId : fixed.commandId);
  Object.defineProperty(this, 'userAccelerator',
    { get: noAccelerator, enumerable: true });

  const click = options.click;
  this.click = (event, focusedWindow, focusedWebContents) => {
    // A role with a checked state reads it elsewhere; other check and radio
    // items toggle themselves first.
    if (!roles.shouldOverrideCheckStatus(this.role) &&
        (this.type === 'checkbox' || this.type === 'radio')) {
      this.checked = !this.checked;
    }
    if (!roles.execute(this.role, focusedWindow, focusedWebContents)) {
      if (typeof click === 'function') {
        click(this, focusedWindow, event);
      }
    }
  };
};

MenuItem.types = kTypes;

MenuItem.prototype.getDefaultRoleAccelerator = function () {
  return roles.getDefaultAccelerator(this.role);
};

MenuItem.prototype.getCheckStatus = function () {
  if (!roles.shouldOverrideCheckStatus(this.role)) return this.checked;
  return roles.getCheckStatus(this.role);
};

MenuItem.prototype.overrideProperty = function (name, defaultValue = null) {
  if (this[name] == null) this[name] = defaultValue;
};

MenuItem.prototype.overrideReadOnlyProperty = function (name, defaultValue) {
  this.overrideProperty(name, defaultValue);
  Object.defineProperty(this, name, {
    enumerable: true,
    writable: false,
    value: this[name],
  });
};

module.exports = MenuItem;
