'use strict';

// MenuItem: one item of a menu, with the defaults of its role.

const roles = require('./menu-item-roles');

let nextCommandId = 0;

const kTypes = ['normal', 'separator', 'submenu', 'checkbox', 'radio'];

function lazyMenu() {
  return require('./menu');
}

const MenuItem = function MenuItem(options) {
  const Menu = lazyMenu();

  // Options (own or inherited) fill what the item has not.
  for (const key in options) {
    if (!(key in this)) this[key] = options[key];
  }
  if (typeof this.role === 'string' || this.role instanceof String) {
    this.role = this.role.toLowerCase();
  }
  if (this.submenu == null) this.submenu = roles.getDefaultSubmenu(this.role);
  if (this.submenu != null && this.submenu.constructor !== Menu) {
    this.submenu = Menu.buildFromTemplate(this.submenu);
  }
  if (this.type == null && this.submenu != null) this.type = 'submenu';
  if (this.type === 'submenu' && (this.submenu == null ||
      this.submenu.constructor !== Menu)) {
    throw new Error('Invalid submenu');
  }

  // Defaults fill what is null or undefined; the read-only properties are
  // then frozen with what they hold, all in one step.
  const fill = (name, value) => {
    if (this[name] == null) this[name] = value;
  };
  fill('type', roles.getDefaultType(this.role));
  fill('role', null);
  fill('accelerator', null);
  fill('icon', null);
  fill('submenu', null);
  fill('label', roles.getDefaultLabel(this.role));
  fill('sublabel', '');
  fill('toolTip', '');
  fill('enabled', true);
  fill('visible', true);
  fill('checked', false);
  fill('acceleratorWorksWhenHidden', true);
  fill('registerAccelerator', roles.shouldRegisterAccelerator(this.role));

  if (!kTypes.includes(this.type)) {
    throw new Error(`Unknown menu item type: ${this.type}`);
  }

  fill('commandId', ++nextCommandId);
  const readOnly = (value) => ({ value, enumerable: true, writable: false });
  Object.defineProperties(this, {
    type: readOnly(this.type),
    role: readOnly(this.role),
    accelerator: readOnly(this.accelerator),
    icon: readOnly(this.icon),
    submenu: readOnly(this.submenu),
    commandId: readOnly(this.commandId),
    userAccelerator: { get: () => null, enumerable: true },
  });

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
