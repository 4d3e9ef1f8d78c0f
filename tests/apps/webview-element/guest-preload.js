'use strict';

// The guest's preload: an API for the guest's page and answers to its host.
const { contextBridge, ipcRenderer } = require('kestrune');

contextBridge.exposeInMainWorld('guestApi', { hello: () => 'from the preload' });
ipcRenderer.on('ping', (event, value) => {
  ipcRenderer.sendToHost('pong', value * 2);
});
