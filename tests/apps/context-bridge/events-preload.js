'use strict';

// Work deferred by the listeners of the renderer's page events, told to
// the main process; "ping" is answered at once, so its answer comes after
// everything that already ran.
const { ipcRenderer } = require('kestrune');

for (const name of ['loaded', 'document-start', 'document-end']) {
  process.once(name, () => {
    queueMicrotask(() => ipcRenderer.send('deferred', `${name} microtask`));
    Promise.resolve().then(() => ipcRenderer.send('deferred', `${name} promise`));
  });
}
ipcRenderer.on('ping', () => ipcRenderer.send('deferred', 'pong'));
