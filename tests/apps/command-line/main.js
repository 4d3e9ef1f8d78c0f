'use strict';

// app.commandLine: switches appended by the application read back as
// given, also with odd names and values, and removing them leaves nothing
// behind.
const assert = require('node:assert');
const { app } = require('kestrune');
const { check } = require('../support/check');

// A helper of the kind applications write: it passes an absent value on as
// undefined.
function appendSwitch(name, value) {
  app.commandLine.appendSwitch(name, value);
}

check(() => {
  const { commandLine } = app;
  // Given by the test runner on the real command line.
  assert.strictEqual(commandLine.hasSwitch('user-data-dir'), true);
  assert.notStrictEqual(commandLine.getSwitchValue('user-data-dir'), '');

  // [case, append, name asked for, present, value]
  const cases = [
    ['with a value', () => appendSwitch('plain', 'v'), 'plain', true, 'v'],
    ['without a value', () => commandLine.appendSwitch('bare'), 'bare', true, ''],
    ['undefined passed on', () => appendSwitch('wrapped'), 'wrapped', true, ''],
    ['number value', () => appendSwitch('number', 5), 'number', true, '5'],
    ['empty value', () => appendSwitch('empty-value', ''), 'empty-value', true, ''],
    ['leading dashes', () => appendSwitch('--dashed', 'd'), 'dashed', true, 'd'],
    ['"=" in the name', () => appendSwitch('a=b', 'c'), 'a=b', true, 'c'],
    ['path switch', () => appendSwitch('Some-PATH', 'relative'), 'Some-PATH', true, 'relative'],
    ['names are case-sensitive', () => appendSwitch('UPPER', 'x'), 'upper', false, ''],
    ['the last value wins', () => {
      appendSwitch('twice', '1');
      appendSwitch('twice', '2');
    }, 'twice', true, '2'],
    ['arguments are no switches', () => commandLine.appendArgument('--looks=1'), 'looks', false, ''],
  ];
  for (const [name, append, asked, present, value] of cases) {
    append();
    assert.strictEqual(commandLine.hasSwitch(asked), present, name);
    assert.strictEqual(commandLine.getSwitchValue(asked), value, name);
    commandLine.removeSwitch(asked);
    assert.strictEqual(commandLine.hasSwitch(asked), false, `${name}, removed`);
    assert.strictEqual(commandLine.getSwitchValue(asked), '', `${name}, removed`);
  }
  assert.strictEqual(commandLine.hasSwitch(), false);
})();

app.whenReady().then(check(() => app.quit()));
