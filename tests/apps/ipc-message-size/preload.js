'use strict';

// Runs before the page's document exists: what the main process sent
// before the page's frame was there waits for it, however large.
const { ipcRenderer } = require('kestrune');
const { isPayload, nearLimit } = require('../support/payload');

ipcRenderer.on('early', (event, data) => {
  ipcRenderer.send('early-arrived', isPayload(data, nearLimit.bytes));
});
