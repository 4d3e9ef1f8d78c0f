'use strict';

// What a child process tells the main process about itself: its pid, its
// command line as the kernel has it, process.argv, and what each of its
// descriptors is (number -> link).
const fs = require('node:fs');

function selfReport() {
  const fds = {};
  for (const name of fs.readdirSync('/proc/self/fd')) {
    try {
      fds[name] = fs.readlinkSync(`/proc/self/fd/${name}`);
    } catch {}
  }
  const cmdline = fs.readFileSync('/proc/self/cmdline', 'latin1').split('\0').filter(Boolean);
  return { pid: process.pid, cmdline, argv: process.argv, fds };
}

module.exports = { selfReport };
