'use strict';

const { IpcMainImpl } = require('../ipc-main-impl');

// The application's end of every page's messages.
module.exports = new IpcMainImpl();
