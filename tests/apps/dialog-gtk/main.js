'use strict';

// Real GTK message boxes and file choosers under Xvfb, answered with
// xdotool: the pressed button, the cancel id for Escape and for an abort,
// the check box, access keys, the error box, the blocking forms, and
// default paths reaching the chooser.
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { spawn, execFileSync } = require('node:child_process');
const { dialog, BaseWindow } = require('kestrune');
const { sleep, xdotool, waitFor, withTimeout, runWhenReady } = require('../support/gui');

// For the blocking forms, which hold this thread: keys sent by another
// process once the dialog is up.
function keysLater(...keys) {
  spawn('sh', ['-c', `sleep 1; xdotool key ${keys.join(' ')}`],
    { stdio: 'ignore', detached: true }).unref();
}

async function answer(promise, ...keys) {
  await sleep(700);
  xdotool('key', ...keys);
  return withTimeout(promise, 'the dialog to answer');
}

async function checkMessageBoxes() {
  // Return presses the default button.
  assert.deepStrictEqual(await answer(dialog.showMessageBox({
    type: 'question', message: 'Which?', buttons: ['Cancel', 'NO', 'Maybe'],
    defaultId: 2,
  }), 'Return'), { response: 2, checkboxChecked: false });

  // Escape closes the box: the cancel id, and the check box as it was.
  assert.deepStrictEqual(await answer(dialog.showMessageBox({
    message: 'Close me', buttons: ['OK', 'Not now', 'Cancel'],
    checkboxLabel: 'Remember', checkboxChecked: true,
  }), 'Escape'), { response: 2, checkboxChecked: true });

  // "&" marks an access key once normalized: Alt+D presses "&Discard".
  assert.strictEqual((await answer(dialog.showMessageBox({
    message: 'Keys', buttons: ['&Save', '&Discard'], normalizeAccessKeys: true,
  }), 'alt+d')).response, 1);

  // An abort closes the open box, which answers with its cancel id.
  const controller = new AbortController();
  const aborted = dialog.showMessageBox({
    message: 'Abort me', buttons: ['Go', 'Stop'], cancelId: 1,
    signal: controller.signal,
  });
  await sleep(700);
  controller.abort();
  assert.deepStrictEqual(await withTimeout(aborted, 'the aborted box'),
    { response: 1, checkboxChecked: false });

  // A second box with the id of an open one closes that one first.
  const binding = process._linkedBinding('kestrune_browser_dialog');
  const settings = (message) => ({ message, buttons: ['A', 'B'], id: 77,
    cancelId: 1, defaultId: 0, messageBoxType: 0 });
  const older = binding.showMessageBox(settings('older'));
  await sleep(500);
  const newer = binding.showMessageBox(settings('newer'));
  assert.strictEqual((await withTimeout(older, 'the older box')).response, 1);
  assert.strictEqual((await answer(newer, 'Return')).response, 0);

  // Once the application is ready the error box is a modal box too.
  keysLater('Return');
  assert.strictEqual(dialog.showErrorBox('Failed', 'Something went wrong'),
    undefined);

  // The blocking form returns the answer.
  keysLater('Escape');
  assert.strictEqual(dialog.showMessageBoxSync({ message: 'Sync',
    buttons: ['Yes', 'No'] }), 1);
  keysLater('Return');
  assert.strictEqual(dialog.showMessageBoxSync({ message: 'Sync',
    buttons: ['Yes', 'No'], defaultId: 0 }), 0);
}

async function checkFileChoosers() {
  const dir = fs.mkdtempSync(path.join(process.env.KESTRUNE_TEST_TMP, 'files-'));
  const existing = path.join(dir, 'notes.txt');
  fs.writeFileSync(existing, 'notes');

  // The default path reaches the chooser: its folder opens and its name is
  // proposed, which Return accepts.
  const report = path.join(dir, 'report.txt');
  assert.deepStrictEqual(await answer(dialog.showSaveDialog({
    title: 'Save report', defaultPath: report,
  }), 'Return'), { canceled: false, filePath: report });
  keysLater('Return');
  assert.strictEqual(dialog.showSaveDialogSync({ defaultPath: report }), report);

  // Cancelled: empty results, and undefined from the blocking forms.
  const canceledSave = dialog.showSaveDialog({ defaultPath: report });
  await sleep(700);
  xdotool('key', 'Escape');
  await sleep(200);
  xdotool('key', 'Escape');
  assert.deepStrictEqual(await withTimeout(canceledSave, 'the chooser'),
    { canceled: true, filePath: '' });
  keysLater('Escape', 'Escape');
  assert.strictEqual(dialog.showSaveDialogSync({ defaultPath: report }), undefined);
  keysLater('Escape', 'Escape');
  assert.strictEqual(dialog.showOpenDialogSync({ defaultPath: dir }), undefined);

  // Opening a file named in the location field.
  const opened = dialog.showOpenDialog({ defaultPath: dir,
    filters: [{ name: 'Text', extensions: ['txt'] }], properties: ['openFile'] });
  await sleep(700);
  xdotool('key', 'ctrl+l');
  await sleep(200);
  xdotool('type', existing);
  xdotool('key', 'Return');
  assert.deepStrictEqual(await withTimeout(opened, 'the chooser'),
    { canceled: false, filePaths: [existing] });
}

// Given a window, the box is its transient child, and the chooser too is
// shown for it with its own options.
async function checkModalToWindow() {
  const win = new BaseWindow({ width: 400, height: 300, title: 'dialog parent' });
  await waitFor(() => win.isVisible() && win.isFocused(), 'the window');
  const parent = Number(execFileSync('xdotool', ['search', '--name', '^dialog parent$'])
    .toString().trim().split('\n')[0]);
  const transientFor = () => {
    const active = execFileSync('xdotool', ['getactivewindow']).toString().trim();
    const line = execFileSync('xprop', ['-id', active, 'WM_TRANSIENT_FOR']).toString();
    const match = line.match(/window id # (0x[0-9a-f]+)/);
    return match ? Number(match[1]) : null;
  };
  const box = dialog.showMessageBox(win, { message: 'Modal', buttons: ['OK', 'Cancel'] });
  await sleep(700);
  assert.strictEqual(transientFor(), parent);
  xdotool('key', 'Escape');
  assert.strictEqual((await withTimeout(box, 'the modal box')).response, 1);

  // The chooser gets its options with the window (the native chooser is
  // modal without a transient parent).
  const chooser = dialog.showOpenDialog(win, { title: 'Modal chooser' });
  await sleep(700);
  assert.strictEqual(execFileSync('xdotool', ['getactivewindow', 'getwindowname'])
    .toString().trim(), 'Modal chooser');
  xdotool('key', 'Escape');
  assert.strictEqual((await withTimeout(chooser, 'the modal chooser')).canceled, true);
  win.destroy();
}

runWhenReady(async () => {
  await checkModalToWindow();
  await checkMessageBoxes();
  await checkFileChoosers();
});
