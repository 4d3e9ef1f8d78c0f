'use strict';

// Runs before the page's document exists: it hears what the main process
// sent meanwhile, which waited for the document.
const { ipcRenderer } = require('kestrune');

window.early = [];
ipcRenderer.on('early', (event, ...args) => window.early.push(args));
window.preloadSaw = { type: process.type, hasDocumentElement: document.documentElement !== null };
