'use strict';

// The hello-world preload: one function for the page.
const { contextBridge, ipcRenderer } = require('kestrune');

contextBridge.exposeInMainWorld('hello', {
  greeting: () => ipcRenderer.invoke('greeting'),
});
