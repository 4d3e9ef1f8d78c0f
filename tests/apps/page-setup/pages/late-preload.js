'use strict';

// After the page has loaded (and, without Node integration, lost Node's
// globals), this preload still has its own process, global and Buffer.
const { ipcRenderer } = require('kestrune');

window.addEventListener('load', () => {
  setTimeout(() => {
    let seen;
    try {
      seen = [process.type, global === globalThis, Buffer.from('ab').length];
    } catch (error) {
      seen = String(error);
    }
    ipcRenderer.send('late', seen, typeof window.process);
  }, 0);
});
