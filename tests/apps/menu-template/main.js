'use strict';

// Menus built from templates, without windows: ordering constraints,
// separators, roles, radio groups, item defaults, argument errors, and the
// default application menu installed at start-up.
const assert = require('node:assert');
const fs = require('node:fs');
const { fileURLToPath } = require('node:url');
const { app, Menu, MenuItem, ShareMenu } = require('kestrune');
const { check } = require('../support/check');

const labels = (menu) => menu.items.map((item) =>
  item.type === 'separator' ? '-' : item.label);

// The default menu exists by "ready"; read it before anything replaces it.
function checkDefaultMenu() {
  const menu = Menu.getApplicationMenu();
  assert.ok(menu instanceof Menu);
  assert.deepStrictEqual(labels(menu), ['File', 'Edit', 'View', 'Window', 'Help']);
  const [file, edit, view, window, help] = menu.items;
  assert.deepStrictEqual(labels(file.submenu), ['Quit']);
  assert.deepStrictEqual(labels(edit.submenu),
    ['Undo', 'Redo', '-', 'Cut', 'Copy', 'Paste', 'Delete', '-', 'Select All']);
  assert.deepStrictEqual(labels(view.submenu),
    ['Reload', 'Force Reload', 'Toggle Developer Tools', '-', 'Actual Size',
      'Zoom In', 'Zoom Out', '-', 'Toggle Full Screen']);
  assert.deepStrictEqual(labels(window.submenu), ['Minimize', 'Zoom', 'Close']);
  // Run from the build tree, the application is not packaged.
  assert.deepStrictEqual(labels(help.submenu),
    ['Learn More', 'Documentation', 'Community Discussions', 'Search Issues']);
  assert.strictEqual(help.role, 'help');
  // Each opens one of the framework's pages, which exists.
  const opened = [];
  const { shell } = require('kestrune');
  const openExternal = shell.openExternal;
  shell.openExternal = (url) => { opened.push(url); return Promise.resolve(); };
  try {
    for (const item of help.submenu.items) item.click({}, undefined, undefined);
  } finally {
    shell.openExternal = openExternal;
  }
  assert.strictEqual(new Set(opened).size, 4);
  for (const url of opened) {
    const file = fileURLToPath(url);
    assert.ok(fs.statSync(file).isFile(), `${url} is a page`);
    assert.match(file, /\/docs\/[a-z-]+\.md$/);
  }
}

function checkOrdering() {
  const sep = (extra) => ({ type: 'separator', ...extra });
  const cases = [
    { name: 'before', template: [{ id: 'a', label: 'a' }, { id: 'b', label: 'b', before: ['a'] }], order: ['b', 'a'] },
    { name: 'after', template: [{ id: 'a', label: 'a', after: ['b'] }, { id: 'b', label: 'b' }], order: ['b', 'a'] },
    { name: 'chains keep unconstrained order',
      template: [{ id: 'a', label: 'a' }, { id: 'b', label: 'b' }, { id: 'c', label: 'c', before: ['a'] }, { id: 'd', label: 'd' }],
      order: ['c', 'a', 'b', 'd'] },
    { name: 'beforeGroupContaining',
      template: [{ id: 'x', label: 'x' }, sep(), { id: 'y', label: 'y', beforeGroupContaining: ['x'] }],
      order: ['y', '-', 'x'] },
    { name: 'afterGroupContaining',
      template: [{ id: 'x', label: 'x', afterGroupContaining: ['y'] }, sep(), { id: 'y', label: 'y' }],
      order: ['y', '-', 'x'] },
    { name: 'after into another group merges the groups',
      template: [{ id: 'a', label: 'a' }, sep(), { id: 'b', label: 'b', after: ['a'] }],
      order: ['a', 'b'] },
    { name: 'groups naming each other merge, and the cycle is cut',
      template: [{ id: 'a', label: 'a', before: ['b'] }, sep(), { id: 'b', label: 'b', before: ['a'] }],
      order: ['a', 'b'] },
    { name: 'unknown ids are ignored',
      template: [{ id: 'a', label: 'a', before: ['nothing'] }, { id: 'b', label: 'b', after: ['nobody'] }],
      order: ['a', 'b'] },
    { name: 'a cycle is cut, not a hang',
      template: [{ id: 'a', label: 'a', after: ['b'] }, { id: 'b', label: 'b', after: ['a'] }],
      order: ['b', 'a'] },
    { name: 'separators with constraints divide nothing',
      template: [{ id: 'b', label: 'b' }, sep({ after: ['c'] }), { id: 'c', label: 'c' }],
      order: ['b', 'c'] },
    { name: 'extra separators go',
      template: [sep(), sep(), { label: 'A' }, sep()], order: ['A'] },
    { name: 'boundaries around one item',
      template: [sep(), sep(), { id: 'a', label: 'a' }, sep()], order: ['a'] },
    { name: 'a run of separators keeps one',
      template: [{ label: 'a' }, sep(), sep(), sep(), { label: 'b' }],
      order: ['a', '-', 'b'] },
    { name: 'a trailing separator goes',
      template: [{ id: 'a', label: 'a' }, sep({ after: ['a'] })], order: ['a'] },
    { name: 'an invisible one stays',
      template: [{ id: 'a', label: 'a' }, sep({ after: ['a'], visible: false })],
      order: ['a', '-'] },
  ];
  for (const { name, template, order } of cases) {
    assert.deepStrictEqual(labels(Menu.buildFromTemplate(template)), order, name);
  }
  // Submenus given as arrays are sorted too.
  const nested = Menu.buildFromTemplate([{ label: 'top', submenu: [
    { id: 'p', label: 'p' }, { id: 'q', label: 'q', before: ['p'] }] }]);
  assert.deepStrictEqual(labels(nested.items[0].submenu), ['q', 'p']);
}

// A template far larger than the engine's limit on arguments of one call
// sorts and builds like a small one.
function checkHugeTemplate() {
  const count = 150000;
  const template = [{ label: 'last', id: 'last' }];
  for (let i = 0; i < count; i++) template.push({ label: `item ${i}`, before: ['last'] });
  const menu = Menu.buildFromTemplate(template);
  assert.strictEqual(menu.items.length, count + 1);
  assert.strictEqual(menu.items[0].label, 'item 0');
  assert.strictEqual(menu.items[count - 1].label, `item ${count - 1}`);
  assert.strictEqual(menu.items[count].label, 'last');
}

function checkRoles() {
  const menu = Menu.buildFromTemplate([
    { role: 'selectAll' }, { role: 'copy' }, { role: 'zoomIn' },
    { role: 'togglefullscreen' }, { role: 'undo', label: 'Take back' },
    { role: 'nonsense' }, { role: 'quit', accelerator: 'Ctrl+Alt+X' },
    { role: 'togglespellchecker' }, { role: 'minimize' },
  ]);
  const [selectAll, copy, zoomIn, fullScreen, undo, unknown, quit,
    spelling, minimize] = menu.items;
  assert.strictEqual(selectAll.role, 'selectall');
  assert.strictEqual(selectAll.label, 'Select All');
  assert.strictEqual(selectAll.getDefaultRoleAccelerator(), 'CommandOrControl+A');
  assert.strictEqual(selectAll.accelerator, null);
  // Shown with role defaults in menu bars; pop-ups show only what the item
  // sets itself.
  assert.strictEqual(menu._getAcceleratorTextAt(0), 'Ctrl+A');
  assert.strictEqual(menu._getAcceleratorForCommandId(selectAll.commandId, false), undefined);
  assert.strictEqual(menu._getAcceleratorForCommandId(selectAll.commandId, true), 'CommandOrControl+A');
  assert.strictEqual(menu._getAcceleratorTextAt(2), 'Ctrl+Plus');
  assert.strictEqual(menu._getAcceleratorTextAt(3), 'F11');
  assert.strictEqual(menu._getAcceleratorTextAt(6), 'Ctrl+Alt+X');
  assert.strictEqual(menu._getAcceleratorTextAt(5), '');
  // Copy shows its key but leaves it to the page.
  assert.strictEqual(copy.registerAccelerator, false);
  assert.strictEqual(menu._shouldRegisterAcceleratorForCommandId(copy.commandId), false);
  assert.strictEqual(menu._shouldRegisterAcceleratorForCommandId(zoomIn.commandId), true);
  assert.strictEqual(fullScreen.label, 'Toggle Full Screen');
  assert.strictEqual(undo.label, 'Take back');
  assert.strictEqual(unknown.label, '');
  assert.strictEqual(unknown.getDefaultRoleAccelerator(), undefined);
  assert.strictEqual(quit.accelerator, 'Ctrl+Alt+X');
  // The spelling role is a check item whose state is read, not kept.
  assert.strictEqual(spelling.type, 'checkbox');
  spelling.click({}, undefined, undefined);
  assert.strictEqual(spelling.checked, false);
  // A role action that needs a focused window falls through to `click`.
  let clicked = null;
  const withClick = new MenuItem({ role: 'minimize', click: (...args) => { clicked = args; } });
  const event = { shiftKey: true };
  withClick.click(event, undefined, undefined);
  assert.deepStrictEqual(clicked, [withClick, undefined, event]);
  assert.strictEqual(minimize.label, 'Minimize');
  // Every item is a template: read-only fields stay.
  assert.throws(() => { 'use strict'; selectAll.role = 'x'; }, TypeError);
}

function checkRadioGroups() {
  const menu = Menu.buildFromTemplate([
    { label: 'r1', type: 'radio' }, { label: 'r2', type: 'radio' },
    { type: 'separator' },
    { label: 'r3', type: 'radio' }, { label: 'r4', type: 'radio', checked: true },
  ]);
  const [r1, r2, , r3, r4] = menu.items;
  assert.strictEqual(r1.groupId, r2.groupId);
  assert.notStrictEqual(r2.groupId, r3.groupId);
  assert.strictEqual(r3.groupId, r4.groupId);
  // A radio item inserted at the top joins the group below it.
  const top = new MenuItem({ label: 'r0', type: 'radio' });
  menu.insert(0, top);
  assert.strictEqual(top.groupId, r1.groupId);
  // Assigning anything checks the item and unchecks the rest of its group.
  r4.checked = false;
  assert.strictEqual(r4.checked, true);
  r3.checked = true;
  assert.deepStrictEqual([r3.checked, r4.checked], [true, false]);
  // Clicking a radio item checks it.
  r4.click({}, undefined, undefined);
  assert.deepStrictEqual([r3.checked, r4.checked], [false, true]);
  // A group without a checked item shows its first one (the first that
  // joined it) checked once the menu is about to show.
  assert.deepStrictEqual([top.checked, r1.checked, r2.checked], [false, false, false]);
  assert.strictEqual(menu.isItemCheckedAt(1), false);
  menu._menuWillShow();
  assert.deepStrictEqual([top.checked, r1.checked, r2.checked], [false, true, false]);
  assert.strictEqual(menu.isItemCheckedAt(1), true);
  assert.strictEqual(menu.isItemCheckedAt(5), true);
}

function checkItemsAndErrors() {
  const first = new MenuItem({ label: 'one' });
  const second = new MenuItem({ label: 'two', commandId: 5000 });
  const third = new MenuItem({ label: 'three' });
  assert.strictEqual(third.commandId, first.commandId + 2);
  assert.strictEqual(second.commandId, 5000);
  assert.strictEqual(first.type, 'normal');
  assert.deepStrictEqual([first.enabled, first.visible, first.checked], [true, true, false]);
  assert.strictEqual(first.userAccelerator, null);
  // A checkbox toggles before the application's click runs.
  let seen;
  const box = new MenuItem({ type: 'checkbox', label: 'box', click: (item) => { seen = item.checked; } });
  box.click({}, undefined, undefined);
  assert.strictEqual(seen, true);

  assert.throws(() => new MenuItem({ label: 'x', type: 'bogus' }),
    { name: 'Error', message: 'Unknown menu item type: bogus' });
  assert.throws(() => new MenuItem({ label: 'x', type: 'submenu' }),
    { name: 'Error', message: 'Invalid submenu' });
  assert.throws(() => Menu.buildFromTemplate('x'),
    { name: 'TypeError', message: 'Invalid template for Menu: Menu template must be an array' });
  for (const bad of [[null], [{}], [{ type: 'normal' }], ['label']]) {
    assert.throws(() => Menu.buildFromTemplate(bad), {
      name: 'TypeError',
      message: 'Invalid template for MenuItem: must have at least one of label, role or type',
    });
  }
  const menu = new Menu();
  assert.throws(() => menu.insert(-1, new MenuItem({ label: 'x' })),
    { name: 'RangeError', message: 'Position -1 cannot be less than 0' });
  assert.throws(() => menu.insert(1, new MenuItem({ label: 'x' })),
    { name: 'RangeError', message: 'Position 1 cannot be greater than the total MenuItem count' });
  assert.throws(() => menu.insert(0, {}), { name: 'TypeError', message: 'Invalid item' });
  assert.throws(() => Menu.setApplicationMenu({}), { name: 'TypeError', message: 'Invalid menu' });
  // The native methods check what they are given.
  assert.throws(() => menu.insertItem('x', 1, 'a'), {
    name: 'TypeError',
    message: 'Error processing argument at index 0, conversion failure from string',
  });
  assert.throws(() => menu.getLabelAt(3), RangeError);
  assert.throws(() => Menu.prototype.getItemCount.call({}), TypeError);
  assert.throws(() => menu.insertSubMenu(0, 1, 'self', menu), TypeError);
  assert.throws(() => Menu(), { message: 'Requires constructor call' });

  // Pop-ups need a window.
  assert.throws(() => menu.popup(null), { name: 'TypeError', message: 'Options must be an object' });
  assert.throws(() => menu.popup({}), { name: 'Error', message: 'Cannot open Menu without a BaseWindow present' });

  // Lookups reach into submenus, and native state follows the items.
  const tree = Menu.buildFromTemplate([
    { label: 'a', id: 'a' },
    { label: 'sub', submenu: [{ label: 'deep', id: 'deep', enabled: false, sublabel: 'below', toolTip: 'tip' }] },
  ]);
  const deep = tree.getMenuItemById('deep');
  assert.strictEqual(deep.label, 'deep');
  assert.strictEqual(tree.getMenuItemById('none'), null);
  assert.strictEqual(deep.menu, tree.items[1].submenu);
  assert.strictEqual(deep.menu.isEnabledAt(0), false);
  assert.strictEqual(deep.menu.getSublabelAt(0), 'below');
  assert.strictEqual(deep.menu.getToolTipAt(0), 'tip');
  deep.enabled = true;
  assert.strictEqual(deep.menu.isEnabledAt(0), true);
  assert.strictEqual(tree.getIndexOfCommandId(tree.items[1].commandId), 1);
  assert.strictEqual(tree.getIndexOfCommandId(-99), -1);

  assert.strictEqual(Menu.sendActionToFirstResponder, undefined);
  const share = new ShareMenu({ texts: ['x'] });
  assert.ok(share.menu instanceof Menu);
  assert.strictEqual(share.menu.getItemCount(), 0);
}

function checkMenuEvents() {
  // Activation goes through the fixed-name methods with the event made of
  // the activation's flags.
  let args;
  const menu = Menu.buildFromTemplate([{ label: 'x', click: (...a) => { args = a; } }]);
  const event = { triggeredByAccelerator: true };
  menu._executeCommand(event, menu.items[0].commandId);
  assert.strictEqual(args[0], menu.items[0]);
  assert.strictEqual(args[1], undefined);
  assert.strictEqual(args[2], event);
}

app.whenReady().then(check(() => {
  checkDefaultMenu();
  checkOrdering();
  checkHugeTemplate();
  checkRoles();
  checkRadioGroups();
  checkItemsAndErrors();
  checkMenuEvents();
  Menu.setApplicationMenu(null);
  assert.strictEqual(Menu.getApplicationMenu(), null);
  app.quit();
}));
