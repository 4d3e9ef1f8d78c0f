'use strict';

// The API modules of a sandboxed renderer. Each is loaded on first access
// only.
module.exports = [
  { name: 'contextBridge', loader: () => require('../../renderer/api/context-bridge') },
  { name: 'crashReporter', loader: () => require('../../renderer/api/crash-reporter') },
  { name: 'ipcRenderer', loader: () => require('../../renderer/api/ipc-renderer') },
  { name: 'nativeImage', loader: () => require('../../common/api/native-image') },
  { name: 'webFrame', loader: () => require('../../renderer/api/web-frame') },
];
