'use strict';

// Reports the switches this utility process was started with, as the
// kernel has its command line.
const fs = require('node:fs');

const argv = fs.readFileSync('/proc/self/cmdline', 'utf8').split('\0');
const switches = {};
for (const arg of argv.slice(1)) {
  const match = /^--([^=]+)(?:=(.*))?$/s.exec(arg);
  if (match) switches[match[1]] = match[2] === undefined ? true : match[2];
}
process.parentPort.postMessage(switches);
process.parentPort.on('message', () => process.exit(0));
