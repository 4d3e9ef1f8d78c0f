'use strict';

// Runs as plain Node: reports the crash handler descriptor it was handed,
// what sits at descriptor 3, and what a program it starts holds.
const childProcess = require('node:child_process');
const fs = require('node:fs');
const { listFds } = require('./fd-list');

const kCloseOnExec = 0o2000000;
const support = process._linkedBinding('kestrune_common_crashpad_support');
const fd = support.getCrashdumpSignalFD();
const link = (n) => {
  try {
    return fs.readlinkSync(`/proc/self/fd/${n}`);
  } catch {
    return null;
  }
};
const flags = fd < 0 ? 0 : Number.parseInt(
  /^flags:\s*([0-7]+)$/m.exec(fs.readFileSync(`/proc/self/fdinfo/${fd}`, 'utf8'))[1], 8);
const report = {
  fd,
  link: fd < 0 ? null : link(fd),
  closeOnExec: (flags & kCloseOnExec) !== 0,
  fd3: link(3),
  grandchild: childProcess.execFileSync('/bin/sh', ['-c', listFds]).toString(),
};
process.stderr.write('fds reported\n');
if (process.send) process.send(report, () => process.disconnect());
else process.stdout.write(JSON.stringify(report));
