'use strict';

// A utility process is started with the browser's user-data directory, the
// crash reporter's client id once crash reporting is on, and the
// application's privileged-scheme switches as the browser has them when the
// child starts, and with none of the browser's other switches.
const assert = require('node:assert');
const path = require('node:path');
const { app, crashReporter, utilityProcess } = require('kestrune');
const { failNow } = require('../support/check');

function switchesOfNewChild() {
  const child = utilityProcess.fork(path.join(__dirname, 'child.js'));
  return new Promise((resolve) => {
    child.once('message', (switches) => {
      child.once('exit', () => resolve(switches));
      child.postMessage('exit');
    });
  });
}

const copied = {
  'standard-schemes': 'app,store',
  'secure-schemes': 'app',
  'bypasscsp-schemes': 'store',
  'cors-schemes': 'app,store',
  'fetch-schemes': 'app',
  'service-worker-schemes': 'app',
  'streaming-schemes': 'store',
  'code-cache-schemes': 'app',
};

app.whenReady().then(async () => {
  const plain = await switchesOfNewChild();
  assert.strictEqual(plain['user-data-dir'], app.getPath('userData'));
  // Crash reporting is off until the application starts it.
  assert.strictEqual(plain['enable-crash-reporter'], undefined);
  for (const name of Object.keys(copied)) {
    assert.strictEqual(plain[name], undefined, name);
  }

  for (const [name, value] of Object.entries(copied)) {
    app.commandLine.appendSwitch(name, value);
  }
  app.commandLine.appendSwitch('kept-in-the-browser', 'x');
  crashReporter.start({ uploadToServer: false });
  const privileged = await switchesOfNewChild();
  for (const [name, value] of Object.entries(copied)) {
    assert.strictEqual(privileged[name], value, name);
  }
  assert.strictEqual(privileged['kept-in-the-browser'], undefined);
  assert.match(privileged['enable-crash-reporter'],
    /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[0-9a-f]{4}-[0-9a-f]{12},no_channel$/);

  app.commandLine.removeSwitch('standard-schemes');
  const later = await switchesOfNewChild();
  assert.strictEqual(later['standard-schemes'], undefined);
  assert.strictEqual(later['secure-schemes'], 'app');
  // One installation, one id.
  assert.strictEqual(later['enable-crash-reporter'],
    privileged['enable-crash-reporter']);
  app.quit();
}).catch(failNow);
