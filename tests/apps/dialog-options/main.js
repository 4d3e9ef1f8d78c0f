'use strict';

// The dialog module's checks, which show nothing: the ready check, the
// option errors of each method, the cancel id a message box computes (read
// back through an already aborted signal, which answers it without
// showing the box), and the binding's own argument errors.
const assert = require('node:assert');
const { app, dialog, BaseWindow } = require('kestrune');
const { check } = require('../support/check');

// Before "ready" nothing but the error box may be used.
for (const method of ['showOpenDialog', 'showOpenDialogSync', 'showSaveDialog',
  'showSaveDialogSync', 'showMessageBox', 'showMessageBoxSync']) {
  assert.throws(() => dialog[method]({}), {
    name: 'Error', message: 'dialog module can only be used after app is ready',
  }, method);
}

function checkFileDialogOptions() {
  const openCases = [
    [{ properties: 'openFile' }, 'Properties must be an array'],
    [{ title: 5 }, 'Title must be a string'],
    [{ buttonLabel: null }, 'Button label must be a string'],
    [{ defaultPath: [] }, 'Default path must be a string'],
    [{ message: {} }, 'Message must be a string'],
  ];
  for (const [options, message] of openCases) {
    for (const method of ['showOpenDialog', 'showOpenDialogSync']) {
      assert.throws(() => dialog[method](options), { name: 'TypeError', message },
        `${method} ${message}`);
    }
  }
  const saveCases = [
    [{ title: 5 }, 'Title must be a string'],
    [{ buttonLabel: 1 }, 'Button label must be a string'],
    [{ defaultPath: 2 }, 'Default path must be a string'],
    [{ message: false }, 'Message must be a string'],
    [{ nameFieldLabel: 3 }, 'Name field label must be a string'],
  ];
  for (const [options, message] of saveCases) {
    for (const method of ['showSaveDialog', 'showSaveDialogSync']) {
      assert.throws(() => dialog[method](options), { name: 'TypeError', message },
        `${method} ${message}`);
    }
  }
  // Save properties are iterated as given: a number is not iterable.
  assert.throws(() => dialog.showSaveDialogSync({ properties: 3 }), TypeError);
}

function checkMessageBoxOptions() {
  const cases = [
    [{ type: 'loud' }, TypeError, 'Invalid message box type'],
    [{ buttons: 'OK' }, TypeError, 'Buttons must be an array'],
    [{ title: 1 }, TypeError, 'Title must be a string'],
    [{ noLink: 'yes' }, TypeError, 'noLink must be a boolean'],
    [{ message: 2 }, TypeError, 'Message must be a string'],
    [{ detail: 3 }, TypeError, 'Detail must be a string'],
    [{ checkboxLabel: 4 }, TypeError, 'checkboxLabel must be a string'],
    [{ checkboxChecked: true }, Error,
      'checkboxChecked requires that checkboxLabel also be passed'],
  ];
  for (const [options, type, message] of cases) {
    for (const method of ['showMessageBox', 'showMessageBoxSync']) {
      assert.throws(() => dialog[method](options), (error) =>
        error.constructor === type && error.message === message,
      `${method} ${message}`);
    }
  }
}

function checkCancelIds() {
  const aborted = AbortSignal.abort();
  const cases = [
    [{ buttons: ['OK', 'Cancel'] }, 1],
    [{ buttons: ['Yes', 'No', 'Maybe'] }, 1],
    [{ buttons: ['Save', 'CANCEL', 'no'] }, 1],
    [{ buttons: ['Go', 'Stay'], defaultId: 0 }, 1],
    [{ buttons: ['Go'], defaultId: 0 }, 0],
    [{ buttons: ['Go', 'Stay'] }, 0],
    [{ buttons: [] }, 0],
    [{ buttons: ['Yes', 'No'], cancelId: 5 }, 5],
    [{ buttons: ['Yes', 'No'], cancelId: 0 }, 0],
  ];
  for (const [options, expected] of cases) {
    const settings = { ...options, signal: aborted };
    assert.strictEqual(dialog.showMessageBoxSync(settings), expected,
      JSON.stringify(options));
  }
  // With no window, undefined first and options alone are alike; any
  // window first is the parent, never taken for the options.
  const options = { buttons: ['a', 'No'], signal: aborted };
  assert.strictEqual(dialog.showMessageBoxSync(undefined, options), 1);
  assert.strictEqual(dialog.showMessageBoxSync(null, options), 1);
  const win = new BaseWindow({ show: false });
  win.buttons = ['z'];
  assert.strictEqual(dialog.showMessageBoxSync(win,
    { buttons: ['x', 'y', 'cancel'], signal: aborted }), 2);
  win.destroy();
  return dialog.showMessageBox({ buttons: ['Yes', 'No'], checkboxLabel: 'c',
    checkboxChecked: 1, signal: aborted });
}

function checkBindingErrors() {
  assert.throws(() => dialog.showErrorBox('title'),
    { name: 'TypeError', message: 'Insufficient number of arguments.' });
  assert.throws(() => dialog.showErrorBox(1, 'content'), {
    name: 'TypeError',
    message: 'Error processing argument at index 0, conversion failure from number',
  });
  const binding = process._linkedBinding('kestrune_browser_dialog');
  assert.throws(() => binding.showMessageBoxSync('settings'), TypeError);
  assert.throws(() => binding.showOpenDialogSync(7), TypeError);
  assert.throws(() => binding._closeMessageBox('one'), TypeError);
  // An id that names no box is only logged.
  binding._closeMessageBox(12345);

  assert.throws(() => dialog.showCertificateTrustDialog(null),
    { name: 'TypeError', message: 'options must be an object' });
  assert.throws(() => dialog.showCertificateTrustDialog({ certificate: 'x' }),
    { name: 'TypeError', message: 'certificate must be an object' });
  assert.throws(() => dialog.showCertificateTrustDialog({ certificate: {}, message: 1 }),
    { name: 'TypeError', message: 'message must be a string' });
  // This platform has no such dialog.
  assert.throws(() => dialog.showCertificateTrustDialog({ certificate: {} }), TypeError);
}

app.whenReady().then(check(async () => {
  checkFileDialogOptions();
  checkMessageBoxOptions();
  const answered = await checkCancelIds();
  assert.deepStrictEqual(answered, { response: 1, checkboxChecked: true });
  checkBindingErrors();
  app.quit();
}));
