'use strict';

// A Node-integrated page: reports itself once loaded, crashes when told.
const { ipcRenderer } = require('kestrune');
const { selfReport } = require('./self-report');

ipcRenderer.on('crash', () => process.crash());
ipcRenderer.send('report', selfReport());
