'use strict';

const { IpcMainImpl } = require('./ipc-main-impl');

// The framework's own channels: pages' internal messages reach only this.
exports.ipcMainInternal = new IpcMainImpl();
