'use strict';

// The origins the application asks to treat as secure reach its utility
// processes and its renderers, as the valid entries in canonical form. The
// browser reads its list when its first child starts, so the main script
// sets it before that, and later changes reach no child.
const assert = require('node:assert');
const path = require('node:path');
const { app, BrowserWindow, utilityProcess } = require('kestrune');
const { runWhenReady, nextEvent, withTimeout } = require('../support/gui');

const kSwitch = 'unsafely-treat-insecure-origin-as-secure';
// Spaces trimmed, host lower-cased, the default port dropped; an entry that
// is no origin, one with a path and a pattern over a public suffix
// are left out.
app.commandLine.appendSwitch(kSwitch,
  ' http://Dev.test:80 , nonsense,http://page.test/path, http://*.lan.test:8080,http://*.test');
const kExpected = 'http://dev.test,http://*.lan.test:8080';

async function utilityValue() {
  const child = utilityProcess.fork(path.join(__dirname, 'child.js'));
  const [value] = await withTimeout(nextEvent(child, 'message'), 'the utility report');
  const exited = nextEvent(child, 'exit');
  child.postMessage('exit');
  await withTimeout(exited, 'the utility exit');
  return value;
}

runWhenReady(async () => {
  assert.deepStrictEqual(await utilityValue(), [kExpected]);

  const win = new BrowserWindow({
    show: false, webPreferences: { nodeIntegration: true, contextIsolation: false },
  });
  const reported = nextEvent(win.webContents.ipc, 'report');
  await withTimeout(win.loadFile(path.join(__dirname, 'page.html')), 'the page');
  const [, report] = await withTimeout(reported, 'the page report');
  assert.deepStrictEqual(report, {
    fromCmdline: [kExpected],
    fromArgv: [`--${kSwitch}=${kExpected}`],
  });
  win.destroy();

  // Read once: the first list stays.
  app.commandLine.removeSwitch(kSwitch);
  app.commandLine.appendSwitch(kSwitch, 'http://later.test');
  assert.deepStrictEqual(await utilityValue(), [kExpected]);
});
