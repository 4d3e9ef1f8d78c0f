'use strict';

// The values of --unsafely-treat-insecure-origin-as-secure on this
// process's command line as the kernel has it.
const fs = require('node:fs');

const kPrefix = '--unsafely-treat-insecure-origin-as-secure=';

function secureOriginSwitches() {
  return fs.readFileSync('/proc/self/cmdline', 'utf8').split('\0')
    .filter((arg) => arg.startsWith(kPrefix))
    .map((arg) => arg.slice(kPrefix.length));
}

module.exports = { secureOriginSwitches };
