'use strict';

// A page's alert(), confirm() and prompt() as the desktop's message boxes,
// answered with keys: OK and Cancel give true and false, an alert returns
// once closed, prompt() throws without a box, disableDialogs answers
// every dialog at once, and the check box of safeDialogs silences the
// page's origin.
const assert = require('node:assert');
const path = require('node:path');
const { BrowserWindow, ipcMain } = require('kestrune');
const { sleep, xdotool, withTimeout, runWhenReadyOnPrivateX } = require('../support/gui');

async function open(webPreferences) {
  const win = new BrowserWindow({
    width: 320, height: 200,
    webPreferences: { preload: path.join(__dirname, 'preload.js'), ...webPreferences },
  });
  await withTimeout(win.loadFile(path.join(__dirname, 'page.html')), 'the page');
  return win;
}

// Runs a step of the page; `keys` answer its box once it is up (none: the
// page must answer without a box).
async function step(win, name, ...keys) {
  const result = new Promise((resolve) => ipcMain.once('result', (event, step, value) => {
    assert.strictEqual(step, name);
    resolve(value);
  }));
  win.webContents.send('step', name);
  if (keys.length) {
    await sleep(700);
    xdotool('key', ...keys);
  }
  return withTimeout(result, `the page's ${name}`);
}

runWhenReadyOnPrivateX(__dirname, async () => {
  const win = await open({});
  assert.strictEqual(await step(win, 'prompt'), 'prompt() is and will not be supported.');
  assert.strictEqual(await step(win, 'Go on?', 'Return'), 'true');
  assert.strictEqual(await step(win, 'Really?', 'Escape'), 'false');
  assert.strictEqual(await step(win, 'alert', 'Escape'), 'undefined');
  win.destroy();

  const quiet = await open({ disableDialogs: true });
  assert.strictEqual(await step(quiet, 'alert'), 'undefined');
  assert.strictEqual(await step(quiet, 'Silently?'), 'false');
  quiet.destroy();

  // The second box of an origin offers to stop them: checking it makes
  // every later dialog of that origin answer at once.
  const safe = await open({ safeDialogs: true, safeDialogsMessage: 'Stop these' });
  assert.strictEqual(await step(safe, 'First?', 'Return'), 'true');
  assert.strictEqual(await step(safe, 'Second?', 'space', 'Escape'), 'false');
  assert.strictEqual(await step(safe, 'Third?'), 'false');
  assert.strictEqual(await step(safe, 'alert'), 'undefined');
  safe.destroy();
});
