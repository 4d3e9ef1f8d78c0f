const { contextBridge, ipcRenderer } = require('kestrune');

// The page runs each step the test names and reports what its dialog gave.
contextBridge.exposeInMainWorld('steps', {
  onStep: (run) => ipcRenderer.on('step', (event, name) =>
    ipcRenderer.send('result', name, run(name))),
});
