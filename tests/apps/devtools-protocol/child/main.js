'use strict';

// Started by the protocol test with a remote-debugging switch: tells what
// happens on stdout and waits to be closed through the protocol.
const { app } = require('kestrune');

app.on('before-quit', () => process.stdout.write('before-quit\n'));
app.on('will-quit', () => process.stdout.write('will-quit\n'));
app.whenReady().then(() => process.stdout.write('ready\n'));
