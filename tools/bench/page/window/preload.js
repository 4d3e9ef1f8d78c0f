// Hands the page's frame rate to the main script.
const { ipcRenderer, contextBridge } = require('kestrune');

contextBridge.exposeInMainWorld('bench', {
  report: (value) => ipcRenderer.send('bench-result', value),
});
