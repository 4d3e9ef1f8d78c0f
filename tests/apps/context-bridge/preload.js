'use strict';

// A sandboxed preload: what it may require, and the API it gives the page.
const { contextBridge, ipcRenderer } = require('kestrune');

let fsError = null;
try {
  require('fs');
} catch (error) {
  fsError = error.message;
}

contextBridge.exposeInMainWorld('api', {
  facts: { fsError, sandboxed: process.sandboxed, type: process.type },
  // Answered by ipcMain.handle in the main script.
  double: (n) => ipcRenderer.invoke('double', n),
  // Describes, in this world, what the page passed.
  describe: (value) => ({
    kind: Object.prototype.toString.call(value),
    ownWorld: value instanceof Object || typeof value !== 'object' || value === null,
    json: (() => { try { return JSON.stringify(value); } catch (e) { return null; } })(),
  }),
  callBack: (fn, arg) => fn(arg),
  // Values of this world, as the page's world gets them.
  values: {
    date: new Date(86400000),
    bytes: new Uint8Array([1, 2, 255]),
    map: new Map([['k', new Set([1])]]),
    nested: { list: [1, { x: 1 }] },
    error: new TypeError('typed'),
  },
  later: () => Promise.resolve({ n: 1, f: () => 'inner' }),
  fails: () => { throw new RangeError('from preload'); },
  report: (name, result) => ipcRenderer.send('report', name, result),
});
